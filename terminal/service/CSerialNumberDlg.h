#pragma once
// The serial-number counter (dialog 168): shows the serial number given to the lot's last board
// and lets the operator set it to any positive number; the next board gets that number plus 1.
// Ends with 0 when a valid number was stored, -2 after Esc or closing.
#include <QFont>

#include "ui/DialogBase.h"

class CSerialNumberDlg : public plat::DialogBase {
  Q_OBJECT

 public:
  explicit CSerialNumberDlg(QWidget* parent = nullptr);

  int m_serialNumber = -1;

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}  // Enter presses the default button
  void OnCancel() override;
  void OnClose() override { OnCancel(); }
  void OnCommand(int id, int code) override;

 private:
  void OnStore();
  void End(int result);

  int m_result = -1;
  QFont m_font;
};
