#pragma once
// The lot question of the production cycle (dialog 167): "new lot?" with Yes (6), No (7) and a
// button that changes the serial-number counter first (then 7: the lot goes on). Esc or closing
// ends with -2.
#include <QFont>
#include <QString>

#include "ui/DialogBase.h"

class CLotStateDlg : public plat::DialogBase {
  Q_OBJECT

 public:
  explicit CLotStateDlg(QWidget* parent = nullptr);

  QString m_message;  // the question, set before DoModal

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnClose() override { OnCancel(); }
  void OnCommand(int id, int code) override;

 private:
  void End(int result);

  int m_result = -1;
  QFont m_font;
};
