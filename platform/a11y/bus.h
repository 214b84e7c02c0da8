// Whether the desktop's accessibility bus is there to join, asked without starting anything:
// no session bus is launched and no bus service is activated. Blocks for one round trip to
// the session bus; any thread.
#pragma once

namespace bp::a11y {

bool AccessibilityBusRunning();

}  // namespace bp::a11y
