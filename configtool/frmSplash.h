#pragma once
// The splash form: a framed picture that gives way to the main form on a key press or after
// 1.5 s. The program does not show it at start-up.
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

class frmSplash : public QWidget {
 public:
  // showMain shows the main form (creating it when needed).
  explicit frmSplash(std::function<void()> showMain, QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QTimer* Timer1 = nullptr;

  void Timer1_Timer();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Finish();
  std::function<void()> m_showMain;
  bool m_done = false;
};
