#pragma once
// The settings and memory dialogs open the library link, when it is closed, before their first
// command: the live display closes it when it ends. Where the program is built without the live
// display the link stays as the start-up opened it, and the queue is emptied here instead.
#if __has_include("LibraryLink.h")
#include "LibraryLink.h"
#define KELVAST_HAS_LIBRARY_LINK 1
#else
#include "LinkGlobals.h"
#endif

inline bool OpenServiceLink() {
#ifdef KELVAST_HAS_LIBRARY_LINK
  return EnsureLibraryLink();
#else
  g_deviceLink.CancelPending();
  return g_serialLink.IsActive();
#endif
}
