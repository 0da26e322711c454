#pragma once
// The single-word tool (template 156): keeps one memory word on display, reading it again as soon
// as each answer arrives, and writes a new value into it. Address and value are decimal. Results:
// 1 Esci or Enter, 2 Esc, 0 when the device stopped answering and the user chose Cancel. Every
// way out the user takes lets a write on its way be answered first.
#include <cstdint>
#include <vector>

#include "CLabelControl.h"
#include "CLinkDialog.h"

class CSetValueDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 156;
  static constexpr int IDC_ADDRESS = 1124;
  static constexpr int IDC_ADDRESS_LABEL = 1123;
  static constexpr int IDC_CURRENT_LABEL = 1122;
  static constexpr int IDC_CURRENT = 1121;
  static constexpr int IDC_NEW_LABEL = 1125;
  static constexpr int IDC_NEW = 1118;
  static constexpr int IDC_WRITE = 1119;
  static constexpr int IDC_EXIT = 1120;
  static constexpr int kLastWord = 58;

  explicit CSetValueDlg(QWidget* parent = nullptr);
  ~CSetValueDlg() override;

  static void RegisterTemplate();

  int ReadsOutstanding() const { return m_readsOutstanding; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnCommand(int id, int code) override;
  void OnClick(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnDestroy() override;
  // The words written and not acknowledged yet, in the order they went.
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  void ReadAddress();
  void OnWrite();
  void OnExit();
  void OnLinkFailed() override;

  int32_t m_newValue = 0;
  CLabelControl m_current;
  int32_t m_address = 0;
  // Reads sent and not answered yet: the refresh reads again only when none is left, so changing
  // the address never starts a second refresh beside the first.
  int m_readsOutstanding = 0;
  // False until the link is open: only then do reads go out, each one counted above.
  bool m_reading = false;
  // The writes sent and not acknowledged, in their order; cut by a link failure (Retry sends none
  // of them again: the word shown is read from the board).
  std::vector<UnfinishedWrite::Word> m_unacknowledged;
  bool m_writesCut = false;
};
