#pragma once
// The confirmation form: a question with OK and CANCEL; the answer goes to the shared variables
// RISPOSTA_CONFERMA (1 OK, 2 CANCEL) and CONFERMA_CONTINUA (0 after CANCEL).
#include <QDialog>

class QLabel;
class QPushButton;

class Form2 : public QDialog {
 public:
  explicit Form2(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;

  void Command1_Click();
  void Command2_Click();
};
