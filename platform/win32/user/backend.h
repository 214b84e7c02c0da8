// Where windows meet a screen. The window layer calls the active backend for every top-level
// window; a backend feeds pointer and key input back through the bp::user input functions.
// Backends live in platform/backend (headless and SDL) and see the window layer only through
// this header and the public Win32 calls; the program installs one at start-up.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/user/shell.h"  // TopLevelWindows
#include "platform/win32/user/user.h"

namespace bp::gdi {
struct Surface;
}

namespace bp::user {

class Backend {
 public:
  // What changed about a top-level window. The backend reads the rest from the window layer
  // (GetWindowRect, IsWindowVisible, NativeTitle, WM_GETICON, RegionRuns).
  enum class Change { kDestroyed, kShown, kMoved, kMinimized, kRestored, kText, kIcon, kRegion };

  virtual ~Backend() = default;
  // Milliseconds of the backend's clock (timers, hover, double clicks); the machine's monotonic
  // clock unless the backend keeps its own.
  virtual std::uint64_t Now();
  // A real clock moves by itself; a virtual one only when told, so waits need no time-out.
  virtual bool RealTime() const { return true; }
  // Called on the window's thread, without the window layer's lock held. kShown means shown or
  // hidden; IsWindowVisible tells which.
  virtual void WindowChanged(HWND, Change) {}
  // The composed picture of a top-level window after a paint cycle.
  virtual void Present(HWND, const bp::gdi::Surface&) {}
  // The waiting window thread lets the backend read its native events and take up the cursor
  // set meanwhile (CurrentCursorId); returns at once.
  virtual void Pump() {}
  // The work area the screen leaves to windows.
  virtual RECT WorkArea() { return RECT{0, 0, 1920, 1040}; }
  // False when windows live where nobody sees them (SM_CMONITORS is 0 then).
  virtual bool HasScreen() const { return true; }
  // Device pixels per logical pixel of the screen, asked once per top-level window before it is
  // made. Such a window's surface is that much larger, and every DC painting into it draws at
  // that resolution; the backend shows the device-sized picture and speaks to the window layer
  // in logical units only: work area, native moves and sizes, pointer positions and the window
  // region are all divided (or multiplied) by it. A display that scales buffers itself (a
  // Wayland output) must be told the buffer already has this scale, or it doubles again.
  virtual int Scale() { return 1; }
};

// The active backend's scale, held to 1..8 (any thread, without the window layer's lock).
int DeviceScale();

// Installs `backend` for all windows created from now on (and the clock of all timers).
void SetBackend(std::shared_ptr<Backend> backend);
// How the first window that needs a backend gets one when none was installed: the program's
// start-up names the choice here, so that a run that ends before its first window opens no
// display. Without a factory that window gets a screenless backend on the machine's clock.
using BackendFactory = std::shared_ptr<Backend> (*)();
void SetBackendFactory(BackendFactory factory);
// The active backend, chosen on first use (the first top-level window makes the choice): until
// then ExistingBackend is null and the clock is the machine's monotonic one.
std::shared_ptr<Backend> GetBackend();
std::shared_ptr<Backend> ExistingBackend();

// Input from a backend, any thread. Pointer positions are screen coordinates.
void InputPointerMove(POINT screen);
void InputButton(int button, bool down, POINT screen);  // 0 left, 1 right, 2 middle
void InputKey(UINT vk, bool down);
// The virtual clock moved: every thread looks at its timers and hover again.
void WakeAllThreads();
// Blocks until every thread owning windows waits with nothing to do (the calling thread's own
// messages are handled meanwhile). False after `timeoutMs`.
bool WaitAllIdle(int timeoutMs);
// The hit-test code for a point of a top-level window, for a backend's own hit testing. Must be
// called on the window's thread; sends WM_NCHITTEST down the tree as pointer input would.
LRESULT HitTestAt(HWND topLevel, POINT screen);
// What a backend's native window went through (window thread or any thread). `at` is the new
// top-left for kMoved, the new size for kResized, and unused otherwise.
enum class NativeEvent { kMoved, kResized, kMinimized, kRestored, kCloseRequested, kExposed };
void NativeChanged(HWND topLevel, NativeEvent event, POINT at = {});
// The window region as runs of pixels, row by row, each logical pixel `scale` device pixels
// wide and high; none when the window has no region or its region covers the whole window.
std::optional<std::vector<RECT>> RegionRuns(HWND topLevel, int scale);
// The number of the system cursor last set with SetCursor (32512 for IDC_ARROW ...), or 0 (any
// thread).
int CurrentCursorId();

}  // namespace bp::user
