#pragma once
// The about box (template 100): the program's name, its version from the language file and a
// firmware release. A Kelvast(D) identify reply that reaches it shows that device's release.
// Results: 0 OK, -2 Esc, -1 the close box; Enter does nothing, whichever control has the focus.
//
// What differs between the builds (the version, the pictures, where the release comes from and
// what closing must drop) is each build's CAboutDlgVariant.cpp.
#include <utility>

#include "CLabelControl.h"
#include "CLinkDialog.h"
#include "ui/DialogTemplate.h"

class CAboutDlg : public CLinkDialog {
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
  void OnClick(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  void OnDestroy() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void End(int result);

  // The build's part (CAboutDlgVariant.cpp).
  static std::pair<int, int> ProgramVersion();
  // Adds to or moves the common items of the template.
  static void CompleteTemplate(plat::DialogTemplate& t);
  // Fills the firmware line (empty on entry) as the box opens.
  void ShowFirmwareRelease();
  // Runs before the box ends, whichever way it ends.
  void DropPendingRequest();

  CLabelControl m_version;
  CLabelControl m_firmware;
  int m_result = -1;
};
