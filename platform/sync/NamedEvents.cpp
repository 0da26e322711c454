/*
 * Finds or creates events by name in one mutex-guarded map of weak references, sweeping out
 * expired entries on each named Create.
 */
#include "sync/NamedEvents.h"

#include <map>
#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
std::map<std::string, std::weak_ptr<Event>>& Table() {
  // Never deleted, so code that runs during static destruction can still use it.
  static auto* table = new std::map<std::string, std::weak_ptr<Event>>();  // lives to the end
  return *table;
}
}  // namespace

std::shared_ptr<Event> NamedEvents::Create(const std::string& name, bool manualReset,
                                           bool initialState) {
  // Unnamed events never enter the table, so each such call makes a separate one.
  if (name.empty()) return std::make_shared<Event>(manualReset, initialState);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& table = Table();
  // Drop names whose events are gone.
  for (auto it = table.begin(); it != table.end();) {
    if (it->second.expired())
      it = table.erase(it);
    else
      ++it;
  }
  // An existing event keeps its own reset mode too; manualReset is then ignored.
  if (auto existing = table[name].lock()) return existing;
  auto created = std::make_shared<Event>(manualReset, initialState);
  table[name] = created;
  return created;
}

bool NamedEvents::Exists(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Table().find(name);
  return it != Table().end() && !it->second.expired();
}

}  // namespace plat
