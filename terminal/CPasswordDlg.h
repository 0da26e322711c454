#pragma once
// The password dialog (217) in front of the offset dialog. OK accepts the master password
// (MasterPasswordCheck.h) or the password of ZYL.INI CONFIGURAZIONE/OFFSET_GEN, compared exactly,
// and ends with 1; Cancel ends with 0. While ZYL.INI holds no password, no entry is accepted.
// The entry's characters are hidden.
#include <QString>

#include "ui/DialogBase.h"

class CPasswordDlg : public plat::DialogBase {
  Q_OBJECT

 public:
  enum { IDD = 217 };
  static constexpr int IDC_PASSWORD = 1187;
  // CONFIGURAZIONE/OFFSET_GEN when no password is configured.
  static constexpr const char* kNotConfigured = "()----()";

  explicit CPasswordDlg(QWidget* parent = nullptr);
  static void RegisterTemplate();

  QString m_password;  // the entry, taken when OK is pressed

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};
