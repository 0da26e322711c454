#pragma once
// The about form: program name, version and the maker's contact lines; not modal.
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

class frmAbout : public QWidget {
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  QLabel* picIcon = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  std::array<QLabel*, 6> Label3{};
  QPushButton* Command1 = nullptr;
};
