#pragma once
// The launcher's own pictures, drawn by code: the banner above the buttons (450 x 151 pixels,
// 24 bits) and the window icon.
#include <QIcon>
#include <QImage>

QImage DrawLauncherBanner();
QIcon DrawLauncherIcon();
