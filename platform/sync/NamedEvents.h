#pragma once
// Named events: a process-wide table of names. Create returns the event already known under a name
// (its initial state is then ignored) or makes a new one. The table holds weak references only, so
// the last owner's release destroys the event and frees the name. Names never leave the process.
#include <memory>
#include <string>

#include "sync/Event.h"

namespace plat {

class NamedEvents {
 public:
  static std::shared_ptr<Event> Create(const std::string& name, bool manualReset, bool initialState);
  // True when an event of this name is alive now.
  static bool Exists(const std::string& name);
};

}  // namespace plat
