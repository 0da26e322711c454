#pragma once
// Where a top-level window lies on the screen as the window system has it. Qt keeps the place it
// last heard of, which a window manager may leave stale (a window without a title bar that the
// manager placed itself); the window system's answer is the one that holds.
#include <QPoint>
#include <optional>

class QWidget;

namespace plat {

// The screen position of the top-left corner of window's client area, asked of the X server;
// nothing on a platform that cannot say (offscreen), or before the window exists.
std::optional<QPoint> WindowSystemOrigin(const QWidget& window);

}  // namespace plat
