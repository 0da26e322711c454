/*
 * Runs a private X server as a child process and works with it over one xcb connection, which the
 * window search, key sending and screen pictures share. Start has to succeed first: until then,
 * and again after Kill, the connection is null and those calls return 0, false or an empty value.
 * WaitForWindow and WaitForPicture are polling loops round FindWindow and Grab. Replies from xcb
 * are malloc blocks owned by the caller, so each is freed once its values are copied out.
 */
#include "XvfbServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

namespace {

// Start asks for a single screen, number 0, so the first root in the setup covers the whole
// display.
xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The 0 passed as only_if_exists makes the server create a name it does not know yet, so
// XCB_ATOM_NONE here means that no reply came.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// The length of 1024 counts 32-bit units, so at most 4096 bytes are read. A property that is
// missing or of another type gives an empty text, which FindWindow takes as the sign to try the
// older name.
QString TextProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
  if (reply == nullptr) return {};
  // X property values carry no terminating zero, hence the explicit length.
  const QString text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                         xcb_get_property_value_length(reply));
  std::free(reply);
  return text;
}

}  // namespace

XvfbServer::~XvfbServer() { Kill(); }

bool XvfbServer::Available() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

bool XvfbServer::Start(QString& error) {
  // The server picks a free display number and writes it to its standard output.
  m_server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x900x24"});
  if (!m_server.waitForStarted(10000)) {
    error = "Xvfb did not start: " + m_server.errorString();
    return false;
  }
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  // A read may bring only part of the number, so the newline marks it as complete: "1" and then
  // "2\n" is display 12. A server that exits ends the wait before the 30 seconds are over.
  while (!out.contains('\n') && clock.elapsed() < 30000 && m_server.state() == QProcess::Running) {
    m_server.waitForReadyRead(500);
    out += m_server.readAllStandardOutput();
  }
  if (!out.contains('\n')) {
    error = "Xvfb named no display: " + QString::fromLocal8Bit(m_server.readAllStandardError());
    Kill();
    return false;
  }
  m_display = ":" + QString::fromLatin1(out.trimmed());
  m_connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
  // xcb_connect reports a failure through the error state of a non-null object, which still has to
  // be disconnected; Kill does that.
  if (m_connection == nullptr || xcb_connection_has_error(m_connection) != 0) {
    error = "no connection to " + m_display;
    Kill();
    return false;
  }
  return true;
}

void XvfbServer::Kill() {
  // The null pointer left here sends later calls to their early returns and lets Kill run again
  // from the destructor.
  if (m_connection != nullptr) {
    xcb_disconnect(m_connection);
    m_connection = nullptr;
  }
  if (m_server.state() != QProcess::NotRunning) {
    m_server.kill();
    m_server.waitForFinished(10000);
  }
}

uint32_t XvfbServer::FindWindow(const QString& title, int minWidth) const {
  if (m_connection == nullptr) return 0;
  xcb_connection_t* c = m_connection;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, Root(c)), nullptr);
  if (tree == nullptr) return 0;
  const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int count = xcb_query_tree_children_length(tree);
  uint32_t found = 0;
  // Bottom to top: the last match is the one on top.
  for (int i = 0; i < count; ++i) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
    // A window can vanish between the tree query and this request; it then has no reply and counts
    // as not viewable.
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) continue;
    QString name = TextProperty(c, children[i], netName, utf8);
    if (name.isEmpty()) name = TextProperty(c, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (!name.contains(title)) continue;
    // Geometry costs two more round trips to the server, so it is asked only when a minimum width
    // is set.
    if (minWidth <= 0 || Geometry(children[i]).width() >= minWidth) found = children[i];
  }
  std::free(tree);
  return found;
}

uint32_t XvfbServer::WaitForWindow(const QString& title, int timeoutMs, int minWidth) const {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // The search comes before the look at the clock, so even a timeout of 0 searches once.
    if (const uint32_t window = FindWindow(title, minWidth)) return window;
    if (clock.elapsed() > timeoutMs) return 0;
    QThread::msleep(100);
  }
}

QRect XvfbServer::Geometry(uint32_t window) const {
  if (m_connection == nullptr) return {};
  xcb_connection_t* c = m_connection;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (g == nullptr) return {};
  const QSize size(g->width, g->height);
  std::free(g);
  // The geometry reply gives a position relative to the parent window; translating the window's
  // own point (0, 0) to the root gives the place on the screen.
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, Root(c), 0, 0), nullptr);
  if (t == nullptr) return {};
  const QRect r(QPoint(t->dst_x, t->dst_y), size);
  std::free(t);
  return r;
}

bool XvfbServer::PressKey(uint32_t window, uint32_t keysym, uint16_t modifiers) const {
  if (m_connection == nullptr) return false;
  xcb_connection_t* c = m_connection;
  // As a click on the window would: it gets the keyboard, and the toolkit takes it as active.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t first = setup->min_keycode;
  // The protocol's key codes run from 8 to 255, so the count is at most 248 and fits in 8 bits.
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
  if (map == nullptr) return false;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int perCode = map->keysyms_per_keycode;
  uint8_t code = 0;
  uint16_t state = modifiers;
  // The map holds perCode symbols for each key code: the first is the plain key, the second the
  // key with Shift. 'f' is thus found in the first column, while 'F' is found in the second and
  // adds Shift to the state. Code 0 is no valid key, so it serves as "not found yet".
  for (int k = 0; k < count && code == 0; ++k) {
    if (syms[k * perCode] == keysym) {
      code = static_cast<uint8_t>(first + k);
    } else if (perCode > 1 && syms[k * perCode + 1] == keysym) {
      code = static_cast<uint8_t>(first + k);
      state |= XCB_MOD_MASK_SHIFT;
    }
  }
  std::free(map);
  if (code == 0) return false;
  for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
    // Press and release events have the same layout in xcb, so one struct serves both.
    xcb_key_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = code;
    event.time = XCB_CURRENT_TIME;
    event.root = Root(c);
    event.event = window;
    event.child = XCB_NONE;
    event.state = state;
    event.same_screen = 1;
    // No event mask: the event goes to the client that made the window.
    xcb_send_event(c, 0, window, 0, reinterpret_cast<const char*>(&event));
  }
  // xcb buffers its requests; without the flush the events could wait here until some later call.
  // True means that they were sent, not that the window acted on them.
  xcb_flush(c);
  return true;
}

QImage XvfbServer::Grab() const {
  if (m_connection == nullptr) return {};
  xcb_connection_t* c = m_connection;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                    screen->height_in_pixels, ~0u),
      nullptr);
  if (reply == nullptr) return {};
  const int w = screen->width_in_pixels, h = screen->height_in_pixels;
  QImage picture;
  // For 1280 x 900 this is 4,608,000 bytes; a shorter reply leaves the picture null. The copy is
  // needed because the QImage made from the buffer only refers to it, and the reply is freed
  // below.
  if (xcb_get_image_data_length(reply) >= w * h * 4) {
    // Depth 24 at 32 bits a pixel, the server's byte order: the layout of Format_RGB32.
    picture = QImage(xcb_get_image_data(reply), w, h, w * 4, QImage::Format_RGB32).copy();
  }
  std::free(reply);
  return picture;
}

bool XvfbServer::WaitForPicture(const std::function<bool(const QImage&)>& test, int timeoutMs,
                                QImage* last) const {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const QImage picture = Grab();
    // Stored before the test runs, so that after a timeout the caller still has the picture that
    // failed. A null picture is stored too, but never handed to the test.
    if (last != nullptr) *last = picture;
    if (!picture.isNull() && test(picture)) return true;
    if (clock.elapsed() > timeoutMs) return false;
    QThread::msleep(100);
  }
}
