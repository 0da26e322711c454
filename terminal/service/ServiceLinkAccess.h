#pragma once
// The settings and memory dialogs open the library link, when it is closed, before their first
// command: the live display closes it when it ends.
#include "LibraryLink.h"

inline bool OpenServiceLink() { return EnsureLibraryLink(); }
