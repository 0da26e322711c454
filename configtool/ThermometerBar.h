#pragma once
// The thermometer bar: a track of fixed length with a coloured fill whose width is given in twips
// (15 twips per pixel); the full track is 9675 twips. Widths outside 0 .. full are drawn clamped.
#include <QWidget>

class ThermometerBar : public QWidget {
 public:
  static constexpr double kFullWidthTwips = 9675;
  static constexpr double kTwipsPerPixel = 15;

  explicit ThermometerBar(QWidget* parent = nullptr);

  void SetWidthTwips(double twips);
  double WidthTwips() const { return m_twips; }
  // A mark on the track (the zero of the scale), in twips; negative for none.
  void SetZeroMark(double twips);
  double ZeroMark() const { return m_zero; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double m_twips = 0;
  double m_zero = -1;
};
