/*
 * Turns the button's event sink into a plain callback for clicks.
 */
#include "CCommandButton.h"

// Call it after Create or Attach: without a control the callback is dropped.
void CCommandButton::OnClick(std::function<void()> onClick) {
  SetEventSink([onClick = std::move(onClick)](int32_t dispid) {
    // Other events are ignored, and the test of onClick keeps an empty function from being called,
    // which would throw.
    if (dispid == plat::DISPID_CLICK && onClick) onClick();
  });
}
