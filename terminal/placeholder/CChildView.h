#pragma once
// Stands in for the client view (the start picture) until the view joins the build: a plain pane
// in the window colour.
#include <QWidget>

class CChildView : public QWidget {
  Q_OBJECT

 public:
  explicit CChildView(QWidget* parent = nullptr);
};
