/*
 * Holds one process-wide hook pointer, atomic so port threads load it without a lock.
 */
#include "serial/SerialFaults.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<SerialFaults*> g_faults{nullptr};
}

void SetSerialFaults(SerialFaults* faults) { g_faults.store(faults); }
SerialFaults* GetSerialFaults() { return g_faults.load(); }

}  // namespace plat
