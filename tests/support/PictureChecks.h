#pragma once
// What a screenshot must show, counted on its pixels: a drawing has many colours, an empty band
// one; lit LCD segments are pixels near their colour; a caption is pixels of its text colour.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <cstdlib>

inline int DistinctColours(const QImage& picture, const QRect& area) {
  QSet<QRgb> colours;
  const QRect r = area.intersected(picture.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) colours.insert(picture.pixel(x, y));
  return int(colours.size());
}

inline int PixelsNear(const QImage& picture, const QRect& area, const QColor& colour, int tolerance = 60) {
  int count = 0;
  const QRect r = area.intersected(picture.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <= tolerance)
        ++count;
    }
  return count;
}

// Where `child` lies in a picture of `top`.
inline QRect AreaIn(const QWidget& top, const QWidget& child) {
  return QRect(child.mapTo(&top, QPoint(0, 0)), child.size());
}

// Pixels of text colour inside a control's border, nearer its text colour than its background:
// its caption as drawn.
inline int CaptionPixels(const QImage& picture, const QWidget& top, const QWidget& control) {
  const QPalette::ColorGroup group = control.isEnabled() ? QPalette::Active : QPalette::Disabled;
  const QColor ink = control.palette().color(group, control.foregroundRole());
  const QColor back = control.palette().color(group, control.backgroundRole());
  const int apart = std::abs(ink.red() - back.red()) + std::abs(ink.green() - back.green()) +
                    std::abs(ink.blue() - back.blue());
  return PixelsNear(picture, AreaIn(top, control).adjusted(4, 4, -4, -4), ink, apart / 2);
}

// The shown push buttons of `top` whose caption is empty or not drawn in its picture, each named
// by its place; empty when every button carries its text.
inline QStringList BlankButtons(const QWidget& top, const QImage& picture) {
  QStringList blank;
  for (const QPushButton* button : top.findChildren<QPushButton*>()) {
    if (!button->isVisibleTo(&top)) continue;
    if (button->text().trimmed().isEmpty() || CaptionPixels(picture, top, *button) < 8) {
      const QRect area = AreaIn(top, *button);
      blank << QString("button at %1,%2 '%3'").arg(area.x()).arg(area.y()).arg(button->text());
    }
  }
  return blank;
}

// The shown labels and entry fields of `top` that hold text which is not drawn in its picture:
// their texts. Hidden entries (passwords) are left out.
inline QStringList UndrawnTexts(const QWidget& top, const QImage& picture) {
  QStringList undrawn;
  for (const QWidget* widget : top.findChildren<QWidget*>()) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      if (edit->echoMode() == QLineEdit::Normal) text = edit->text();
    }
    if (text.trimmed().isEmpty() || !widget->isVisibleTo(&top)) continue;
    if (CaptionPixels(picture, top, *widget) < 8) undrawn << text;
  }
  return undrawn;
}
