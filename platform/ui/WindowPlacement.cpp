/*
 * Asks the X server where a window's top-left corner lies relative to the root window and converts
 * the answer to Qt's units. Both requests wait for their reply, and a missing one gives no
 * position.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include <xcb/xcb.h>

namespace plat {

std::optional<QPoint> WindowSystemOrigin(const QWidget& window) {
  // Checked first because winId() would create the native window.
  if (window.windowHandle() == nullptr) return std::nullopt;
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (geometry == nullptr) return std::nullopt;
  // Copied out before the reply, which the caller owns, is freed.
  const xcb_window_t root = geometry->root;
  std::free(geometry);
  xcb_translate_coordinates_reply_t* place =
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
  if (place == nullptr) return std::nullopt;
  const QPoint origin(place->dst_x, place->dst_y);
  std::free(place);
  // Qt works in device-independent pixels; the server in the screen's own.
  const qreal ratio = window.devicePixelRatioF();
  // At a ratio of 2, server pixel 301 becomes 150.5 and rounds to 151.
  return ratio > 0 ? QPoint(qRound(origin.x() / ratio), qRound(origin.y() / ratio)) : origin;
}

}  // namespace plat
