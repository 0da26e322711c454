#pragma once
// The about box (template 100): the program's name, its version from the language file and the
// firmware release of the last Kelvast(T) the live display read. A Kelvast(D) identify reply that
// reaches it shows that device's release instead. Results: 0 OK, -2 Esc, -1 the close box.
#include "CLabelControl.h"
#include "ui/DialogBase.h"

class CAboutDlg : public plat::DialogBase {
  Q_OBJECT

 public:
  static constexpr int IDC_OK = 1161;
  static constexpr int IDC_TITLE = 1040;
  static constexpr int IDC_VERSION = 1041;
  static constexpr int IDC_FIRMWARE = 1042;
  static constexpr int IDC_BLANK = 1045;
  static constexpr int IDC_PICTURE = 1046;

  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

  // The dialog template.
  static void RegisterTemplate();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnCommand(int id, int code) override;
  void OnMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnDestroy() override;

 private:
  CLabelControl m_version;
  CLabelControl m_firmware;
  int m_result = -1;
};
