#pragma once
// An X server of the test's own (Xvfb, on a display number the server picks itself), a connection
// to it, and what a user does there: wait for a window by its title, press keys in it, take a
// picture of the screen. Kill() ends the server at once, as a session whose display goes away.
//
// Keys are sent to the window as key events from another client; the toolkit takes them as typed
// (modifiers from the event's state). Windows are found among the top-level windows without a
// window manager: the last viewable one whose name holds the title is the one on top.
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

struct xcb_connection_t;

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Xvfb is installed.
  static bool Available();
  // Starts the server (a 1280 x 900 screen of 24 bits) and connects to it; false with why.
  bool Start(QString& error);
  // ":n", the DISPLAY of the programs the test starts there.
  QString Display() const { return m_display; }
  // Ends the server with SIGKILL and waits for it; the connection goes with it.
  void Kill();

  // The top viewable window whose name holds title and whose width is at least minWidth; 0 when
  // there is none.
  uint32_t FindWindow(const QString& title, int minWidth = 0) const;
  // Waits up to timeoutMs for FindWindow(title, minWidth); 0 when it did not come.
  uint32_t WaitForWindow(const QString& title, int timeoutMs, int minWidth = 0) const;
  // The window's rectangle on the screen.
  QRect Geometry(uint32_t window) const;
  // Press and release of one key (an X keysym) with modifiers (X state bits: 1 Shift, 4 Control,
  // 8 Alt) in window, which first gets the keyboard focus as a click would give it. False when the
  // key has no key code on the server's keyboard.
  bool PressKey(uint32_t window, uint32_t keysym, uint16_t modifiers = 0) const;
  // The whole screen.
  QImage Grab() const;
  // Polls pictures of the screen every 100 ms until test says yes or timeoutMs passed; the last
  // picture taken goes to *last when given.
  bool WaitForPicture(const std::function<bool(const QImage&)>& test, int timeoutMs, QImage* last = nullptr) const;

  static constexpr uint32_t kEscape = 0xff1b;
  static constexpr uint32_t kReturn = 0xff0d;
  static constexpr uint32_t kDown = 0xff54;
  static constexpr uint16_t kAlt = 8;

 private:
  QProcess m_server;
  QString m_display;
  xcb_connection_t* m_connection = nullptr;
};
