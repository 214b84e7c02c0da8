// The program's windows on the desktop's accessibility bus (AT-SPI), for screen readers. While
// an object of this class lives, a thread of its own mirrors every top-level window and its
// child controls (role, name, visibility, a progress bar's value) and presses a button when
// asked, through the window layer's ordinary calls and messages. Without an accessibility bus
// it does nothing, starts no process and prints nothing. Make it on the main thread before the
// first window; its destructor waits briefly for the thread to end.
#pragma once
#include <memory>

namespace bp::a11y {

class AccessibilityBridge {
 public:
  AccessibilityBridge();
  ~AccessibilityBridge();
  AccessibilityBridge(const AccessibilityBridge&) = delete;
  AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
};

}  // namespace bp::a11y
