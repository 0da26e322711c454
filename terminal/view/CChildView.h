#pragma once
// The main frame's client area: a plain window with a sunken edge whose only content is the start
// picture setup.pcx of the program folder, centred, with magenta showing the window background.
#include <QFrame>
#include <string>

#include "CPcxImage.h"

class CChildView : public QFrame {
  Q_OBJECT

 public:
  // The start picture's colour that shows the background (0x00BBGGRR).
  static constexpr uint32_t kTransparentColour = 0xFF00FF;

  // Loads setup.pcx from programDir (name matched without regard to case). A missing or bad
  // picture leaves the view empty; nothing is reported.
  explicit CChildView(const std::string& programDir, QWidget* parent = nullptr);
  ~CChildView() override = default;

  // The view serves no command of its own: false for every id.
  virtual bool OnCmdMsg(int id);

  const CPcxImage& Picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CPcxImage m_picture;
};
