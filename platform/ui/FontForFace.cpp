/*
 * Maps a requested face name to an installed family and builds a QFont of the wanted size from it.
 * Both font builders start from baseFont, set the size next, and apply UseLcdFace last, because
 * its word spacing is measured at the size already set. TextForFont works on a finished font,
 * which IsLcdFont recognises by comparing its first family with the one lcdFamily finds at that
 * moment.
 */
#include "ui/FontForFace.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>
#include <QFontInfo>
#include <QFontMetrics>
#include <cmath>

namespace plat {
namespace {

// Candidates are tried in order, so the earliest installed name wins. The list of families is
// fetched again on each call.
QString firstInstalled(std::initializer_list<const char*> candidates, const QString& fallback) {
  const QStringList families = QFontDatabase::families();
  for (const char* name : candidates) {
    const QString family = QString::fromLatin1(name);
    if (families.contains(family, Qt::CaseInsensitive)) return family;
  }
  return fallback;
}

QString sansFamily() {
  return firstInstalled({"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"},
                        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

QString monoFamily() {
  return firstInstalled({"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "FreeMono"},
                        QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

bool isMonoFace(const QString& f) {
  return f.compare("Courier New", Qt::CaseInsensitive) == 0 || f.compare("Courier", Qt::CaseInsensitive) == 0 ||
         f.compare("OCR A Extended", Qt::CaseInsensitive) == 0;
}

QString lcdFamily() {
  return firstInstalled({"DSEG14 Classic", "DSEG14 Modern", "DSEG7 Classic", "DSEG7 Modern"}, QString());
}

QFont baseFont(const QString& face, bool bold) {
  QFont font(FamilyForFace(face));
  const bool mono = isMonoFace(face);
  font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
  font.setFixedPitch(mono);
  font.setBold(bold || face.compare("OCR A Extended", Qt::CaseInsensitive) == 0);
  return font;
}

}  // namespace

bool IsLcdFace(const QString& face) { return face.trimmed().compare("LcdD", Qt::CaseInsensitive) == 0; }

void UseLcdFace(QFont& font) {
  const QString family = lcdFamily();
  font.setFamilies(QStringList{family.isEmpty() ? monoFamily() : family});
  font.setStyleHint(QFont::Monospace);
  font.setWordSpacing(0);
  // The mono fallback needs no widening: its blank is already as wide as a digit.
  if (family.isEmpty()) return;
  const QFontMetricsF metrics(font);
  // Word spacing is added to the blank's own advance: a digit 10 wide and a blank 3 wide give 7,
  // so the blank then takes up 10.
  const qreal widen = metrics.horizontalAdvance(QLatin1Char('0')) - metrics.horizontalAdvance(QLatin1Char(' '));
  if (widen > 0) font.setWordSpacing(widen);
}

QString FamilyForFace(const QString& face) {
  if (IsLcdFace(face)) {
    const QString family = lcdFamily();
    return family.isEmpty() ? monoFamily() : family;
  }
  if (isMonoFace(face)) return monoFamily();
  return sansFamily();
}

bool IsLcdFont(const QFont& font) {
  const QString family = lcdFamily();
  if (family.isEmpty()) return false;
  const QString first = font.families().isEmpty() ? font.family() : font.families().first();
  return first.compare(family, Qt::CaseInsensitive) == 0;
}

QString TextForFont(const QFont& font, const QString& text) {
  if (!IsLcdFont(font)) return text;
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return text;
  QString drawn;
  drawn.reserve(text.size());
  for (const QChar c : text) {
    // One character goes out for each one that comes in, so positions in the text stay the same.
    // Only one level of decomposition is taken: if the base is itself an accented letter the font
    // lacks, the original character is kept.
    if (c.decompositionTag() == QChar::Canonical && !raw.supportsCharacter(c)) {
      const QChar base = c.decomposition().at(0);
      if (raw.supportsCharacter(base)) {
        drawn += base;
        continue;
      }
    }
    drawn += c;
  }
  return drawn;
}

QFont FontForFace(const QString& face, int height, bool bold) {
  QFont font = baseFont(face, bold);
  if (height == 0) {
    font.setPixelSize(13);
  } else if (height < 0) {
    font.setPixelSize(-height);
  } else {
    // A cell height: choose the pixel size whose line height comes closest to it.
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    if (cell > 0 && cell != height) {
      // Line height grows about in step with pixel size, so the request is scaled by height /
      // cell. A height of 16 whose line measures 19 gives 256 / 19 = 13.5, rounded to 13. The
      // lower bound of 1 is there because Qt refuses a pixel size of 0.
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
    }
  }
  if (IsLcdFace(face)) UseLcdFace(font);
  return font;
}

QFont FontForFacePoints(const QString& face, int points, bool bold) {
  QFont font = baseFont(face, bold);
  font.setPointSize(points > 0 ? points : 8);
  if (IsLcdFace(face)) UseLcdFace(font);
  return font;
}

}  // namespace plat
