#pragma once
// The busy cursor over a wait that holds the user-interface thread (reopening the library link
// with its pauses). Made before the wait: the windows that closed just before are taken off the
// screen and what lay beneath them is drawn again, and the cursor shows busy; ended with the
// object. Made on the user-interface thread only.
namespace plat {

class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Brings the screen up to date without taking the user's input: closed windows go, the ones
  // beneath repaint, a cursor change shows. For use before a wait on the user-interface thread.
  static void ShowScreenNow();
};

}  // namespace plat
