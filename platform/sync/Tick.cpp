/*
 * Reads the steady clock in milliseconds and keeps the low 32 bits as the tick.
 */
#include "sync/Tick.h"

#include <chrono>

namespace plat {

uint32_t GetTickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

}  // namespace plat
