/*
 * Turns Windows face names into fonts of the running system. FromFace starts from a default font
 * and a size, Map from a copy of a given font; both leave the choice to ApplyFace, which edits the
 * font in place.
 */
#include "FormsFont.h"

#include <QFontDatabase>
#include <QStringList>

#include "ui/FontForFace.h"

namespace {

void ApplyFace(QFont& font, const QString& face) {
  const QString f = face.trimmed();
  if (plat::IsLcdFace(f)) {
    plat::UseLcdFace(font);
  } else if (f.compare("MS Sans Serif", Qt::CaseInsensitive) == 0 ||
             f.compare("Verdana", Qt::CaseInsensitive) == 0 ||
             f.compare("Tahoma", Qt::CaseInsensitive) == 0 ||
             f.compare("Arial", Qt::CaseInsensitive) == 0) {
    // Only the family is taken from the system font, so the size already set stays.
    font.setFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
  } else if (f.compare("Courier New", Qt::CaseInsensitive) == 0) {
    font.setFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
  } else if (f.compare("OCR A Extended", Qt::CaseInsensitive) == 0) {
    font.setFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
  } else if (!f.isEmpty()) {
    // Other names go to Qt unchanged for its own matching; an empty one leaves the font as it was.
    font.setFamilies(QStringList{f});
  }
}

}  // namespace

QFont FormsFont::FromFace(const QString& face, double pointSize) {
  QFont font;
  // Qt accepts only sizes above zero; otherwise the default size stays.
  if (pointSize > 0) font.setPointSizeF(pointSize);
  ApplyFace(font, face);
  return font;
}

QFont FormsFont::Map(const QFont& font) {
  QFont mapped = font;
  // Only the first family decides the mapping.
  ApplyFace(mapped, font.families().isEmpty() ? font.family() : font.families().first());
  return mapped;
}
