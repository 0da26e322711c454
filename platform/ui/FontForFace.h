#pragma once
// Fonts by the face names the programs ask for, mapped to what this machine has:
// "LcdD" -> DSEG7 Classic (fonts-dseg); "MS Sans Serif", "MS Shell Dlg", "Verdana", "Tahoma",
// "Arial" -> the machine's sans; "Courier New" -> mono; "OCR A Extended" -> a bold mono.
#include <QFont>
#include <QString>

namespace plat {

// The family this machine uses for face.
QString FamilyForFace(const QString& face);

// height as the programs give it for a window font: negative = character height in pixels,
// positive = cell height in pixels, 0 = the default size.
QFont FontForFace(const QString& face, int height, bool bold = false);

// The same at a size in points (dialog-template fonts).
QFont FontForFacePoints(const QString& face, int points, bool bold = false);

}  // namespace plat
