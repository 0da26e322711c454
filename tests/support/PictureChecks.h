#pragma once
// What a screenshot must show, counted on its pixels: a drawing has many colours, an empty band
// one; lit LCD segments are pixels near their colour; a caption is pixels of its text colour.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <algorithm>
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

// The shown texts of `top` that do not fit the box they are drawn in, each with its box: labels
// (every line of a wrapped text inside the label, no word wider than it), push buttons, check and
// option boxes (one line, indicator or margins included) and group box titles. A text cut at the
// box's edge, or a second line below it, shows only part of what it says.
inline QStringList ClippedTexts(const QWidget& top) {
  QStringList clipped;
  auto note = [&](const QWidget& w, const QString& text, int needW, int needH) {
    const QRect area = AreaIn(top, w);
    clipped << QString("'%1' needs %2x%3 in %4x%5 at %6,%7")
                   .arg(text).arg(needW).arg(needH).arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
  };
  for (const QWidget* widget : top.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&top) || widget->width() <= 0) continue;
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      const QString text = label->text();
      if (text.trimmed().isEmpty() || label->textFormat() == Qt::RichText) continue;
      // The text's lines where the label draws them: inside its frame and margin, indented from
      // the edges it is aligned to.
      const QRect inside = label->contentsRect();
      QRect lines = inside.adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
      int indent = label->indent();
      if (indent < 0 && label->frameWidth() > 0) indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
      const Qt::Alignment align = label->alignment();
      if (indent > 0) {
        if (align & Qt::AlignLeft) lines.setLeft(lines.left() + indent);
        if (align & Qt::AlignRight) lines.setRight(lines.right() - indent);
        if (align & Qt::AlignTop) lines.setTop(lines.top() + indent);
        if (align & Qt::AlignBottom) lines.setBottom(lines.bottom() - indent);
      }
      const int flags = int(align) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
      const QRect drawn = metrics.boundingRect(lines, flags, text);
      // Ink only: a line of capitals and figures leaves its descent empty.
      const QRect ink = metrics.tightBoundingRect(text);
      const int emptyBelow = std::max(0, metrics.descent() - std::max(0, ink.bottom() + 1));
      const int emptyAbove = std::max(0, metrics.ascent() + std::min(0, ink.top()));
      if (drawn.left() < inside.left() - 1 || drawn.right() > inside.right() + 1 ||
          drawn.top() + emptyAbove < inside.top() - 1 || drawn.bottom() - emptyBelow > inside.bottom() + 1)
        note(*label, text, drawn.width(), drawn.height());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      QString text = button->text();
      text.remove(QRegularExpression("&(?!&)"));
      if (text.trimmed().isEmpty()) continue;
      // Where the style draws the caption: inside the button's frame, after the indicator of a
      // check or option box and after an icon.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = text;
      option.icon = button->icon();
      option.iconSize = button->iconSize();
      QStyle::SubElement element = QStyle::SE_PushButtonContents;
      if (qobject_cast<const QCheckBox*>(button) != nullptr) element = QStyle::SE_CheckBoxContents;
      if (qobject_cast<const QRadioButton*>(button) != nullptr) element = QStyle::SE_RadioButtonContents;
      const QRect room = button->style()->subElementRect(element, &option, button);
      int needW = metrics.horizontalAdvance(text);
      if (element == QStyle::SE_PushButtonContents && !button->icon().isNull()) needW += button->iconSize().width() + 4;
      const int needH = metrics.height();
      if (needW > room.width() || needH > room.height() + 2) note(*button, text, needW, needH);
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      const int needW = metrics.horizontalAdvance(group->title()) + 16;
      if (!group->title().isEmpty() && needW > group->width()) note(*group, group->title(), needW, metrics.height());
    }
  }
  return clipped;
}

// How closely the lit figures of an LCD field in `area` of a picture are `text` drawn in `font`:
// the two sets of lit pixels (within tolerance of `lit`) are laid over each other by the boxes
// that hold them, and the result is the share of lit pixels of either that have a lit pixel of the
// other within one pixel (1: the same figures; a figure one segment apart scores about 0.96). 0
// when either has no lit pixel or the boxes differ by more than two pixels either way (another
// number of figures, another size).
inline double LcdTextMatch(const QImage& picture, const QRect& area, const QColor& lit, const QString& text,
                           const QFont& font, int tolerance = 30) {
  auto isLit = [&](const QImage& image, int x, int y) {
    if (!image.rect().contains(x, y)) return false;
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - lit.red()) + std::abs(c.green() - lit.green()) + std::abs(c.blue() - lit.blue()) <=
           tolerance;
  };
  auto litBox = [&](const QImage& image, const QRect& where) {
    QRect box;
    const QRect r = where.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (isLit(image, x, y)) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect shown = litBox(picture, area);
  const QFontMetrics metrics(font);
  QImage drawing(metrics.horizontalAdvance(text) + 2 * metrics.height(), 3 * metrics.height(), QImage::Format_RGB32);
  drawing.fill(Qt::black);
  {
    QPainter painter(&drawing);
    painter.setFont(font);
    painter.setPen(lit);
    painter.drawText(QPoint(metrics.height(), 2 * metrics.height()), text);
  }
  const QRect drawn = litBox(drawing, drawing.rect());
  if (shown.isEmpty() || drawn.isEmpty()) return 0;
  if (std::abs(shown.width() - drawn.width()) > 2 || std::abs(shown.height() - drawn.height()) > 2) return 0;
  auto nearLit = [&](const QImage& image, const QRect& box, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (isLit(image, box.left() + x + dx, box.top() + y + dy)) return true;
    return false;
  };
  int lit1 = 0, met1 = 0, lit2 = 0, met2 = 0;
  const int w = std::max(shown.width(), drawn.width()), h = std::max(shown.height(), drawn.height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x < shown.width() && y < shown.height() && isLit(picture, shown.left() + x, shown.top() + y)) {
        ++lit1;
        met1 += nearLit(drawing, drawn, x, y);
      }
      if (x < drawn.width() && y < drawn.height() && isLit(drawing, drawn.left() + x, drawn.top() + y)) {
        ++lit2;
        met2 += nearLit(picture, shown, x, y);
      }
    }
  return double(met1 + met2) / (lit1 + lit2);
}
