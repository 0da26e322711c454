#pragma once
// Fonts by the face names the programs ask for, mapped to what this machine has:
// "LcdD" -> DSEG14 Classic (fonts-dseg: digits as a device display draws them, and letters that
// read as letters); "MS Sans Serif", "MS Shell Dlg", "Verdana", "Tahoma", "Arial" -> the machine's
// sans; "Courier New" -> mono; "OCR A Extended" -> a bold mono.
#include <QFont>
#include <QString>

namespace plat {

// The family this machine uses for face.
QString FamilyForFace(const QString& face);

// True for the LCD face name ("LcdD", any case).
bool IsLcdFace(const QString& face);

// Puts the LCD face on font, keeping its size and weight. The segment faces draw a blank far
// narrower than a digit, which runs words together ("TARVIONVERS"); the blank is widened to a
// digit's width, as on a display. Set the size first: the widening is worked out for it.
void UseLcdFace(QFont& font);

// True when font draws in the LCD face.
bool IsLcdFont(const QFont& font);

// text as font can draw it. The LCD face has the letters of a segment display and no accents: a
// letter it lacks whose base letter it has is drawn as that base letter ("RELÈ" as "RELE"), as a
// segment display shows it, rather than in another face among the segment letters. Other fonts
// and other characters are left as they are.
QString TextForFont(const QFont& font, const QString& text);

// height as the programs give it for a window font: negative = character height in pixels,
// positive = cell height in pixels, 0 = the default size.
QFont FontForFace(const QString& face, int height, bool bold = false);

// The same at a size in points (dialog-template fonts).
QFont FontForFacePoints(const QString& face, int points, bool bold = false);

}  // namespace plat
