#pragma once
// A window that receives messages posted from any thread, without Qt in sight. The UI layer
// implements it for its dialogs; tests implement it with a plain queue.
//
// Ownership: when a message carries a block in lParam, the receiver frees it once delivered. When
// the target is gone (or goes before delivery), the target calls `drop(lParam)` instead, so the
// block is never leaked and never delivered to a window that no longer exists.
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

class MessageTarget {
 public:
  using Dropper = std::function<void(intptr_t lParam)>;
  virtual ~MessageTarget() = default;
  // Returns false when the target is already gone (drop has then been called).
  virtual bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) = 0;
};

using MessageTargetPtr = std::shared_ptr<MessageTarget>;

}  // namespace plat
