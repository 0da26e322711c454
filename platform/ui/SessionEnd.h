#pragma once
// The end of a program whose display goes away (the session ends, the X server is lost).
//
// The toolkit ends the process with exit(1) from inside its event loop when its connection to the
// display breaks. exit() then runs the static objects' destructors while the toolkit's window
// system support is already being taken down, and a window closed at that point takes the program
// down with a signal. SessionEnd stands in front of that: from Arm() on, an exit() on the thread
// that armed it first runs the program's closing (what closing its main window does: its links
// closed, its settings kept), then ends the process with the exit status given, before any static
// destructor runs. No window is shown, closed or destroyed on that path, and no message box is
// shown once it has begun: MessageBox answers as a box closed without a choice.
//
// A broken display connection must also not end a program through SIGPIPE: Arm() ignores it, so a
// write to the lost display fails and the toolkit notices the loss itself.
//
// Disarm() before main returns: a normal end destroys its windows itself and needs nothing here.
#include <functional>

namespace plat {

class SessionEnd {
 public:
  using Closing = std::function<void()>;

  // Call once the application object exists (the toolkit's display support is loaded by then, so
  // this runs before it is unloaded). A later call replaces the closing.
  static void Arm(Closing closing);
  static void Disarm();
  // True once a lost display is ending the program.
  static bool Ended();
};

}  // namespace plat
