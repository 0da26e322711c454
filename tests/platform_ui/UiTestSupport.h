#pragma once
// Waiting on a condition with a deadline while the event loop runs.
#include <QTest>

namespace ui_test {

template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 5000) {
  return QTest::qWaitFor(pred, timeoutMs);
}

}  // namespace ui_test
