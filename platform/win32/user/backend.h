// Where windows meet a screen. The window layer calls the active backend for every top-level
// window; a backend feeds pointer and key input back through the bp::user input functions.
// Backends live in platform/backend (headless and SDL) and see the window layer only through
// this header and the public Win32 calls; the program installs one at start-up.
#pragma once
#include <cstdint>
#include <memory>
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
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // Milliseconds of the backend's clock (timers, hover, double clicks).
  virtual std::uint64_t Now() = 0;
  // A real clock moves by itself; a virtual one only when told, so waits need no time-out.
  virtual bool RealTime() const = 0;
  // Called on the window's thread, without the window layer's lock held.
  virtual void WindowCreated(HWND) {}
  virtual void WindowDestroyed(HWND) {}
  virtual void WindowShown(HWND, bool /*visible*/) {}
  virtual void WindowMoved(HWND, const RECT& /*screen*/) {}
  virtual void WindowMinimized(HWND) {}
  virtual void WindowRestored(HWND) {}
  virtual void WindowTextChanged(HWND) {}
  virtual void WindowIconChanged(HWND, HICON /*big*/, HICON /*small*/) {}
  virtual void WindowRegionChanged(HWND, HRGN /*region, owned by the window*/) {}
  // The composed picture of a top-level window after a paint cycle.
  virtual void Present(HWND, const bp::gdi::Surface&) {}
  virtual void CursorChanged(HCURSOR) {}
  virtual void CaptureChanged(HWND /*capture or null*/) {}
  // The waiting window thread lets the backend read its native events; returns at once.
  virtual void Pump() {}
  // The screen and the work area it leaves to windows.
  virtual RECT ScreenRect() { return RECT{0, 0, 1920, 1080}; }
  virtual RECT WorkArea() { return RECT{0, 0, 1920, 1040}; }
  // False when windows live where nobody sees them (SM_CMONITORS is 0 then).
  virtual bool HasScreen() const { return true; }
  // Device pixels per logical pixel of the screen, asked once per top-level window before it is
  // made. Such a window's surface is that much larger, and every DC painting into it draws at
  // that resolution; the backend shows the device-sized picture and speaks to the window layer
  // in logical units only: screen and work area, native moves and sizes, pointer positions and
  // the window region are all divided (or multiplied) by it. A display that scales buffers
  // itself (a Wayland output) must be told the buffer already has this scale, or it doubles again.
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
// True when the active backend (chosen now if need be) has no screen to show windows on.
bool DefaultBackendLacksScreen();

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
// Backend notifications that change the window state (window thread or any thread).
void NativeMoved(HWND topLevel, POINT screenTopLeft);
void NativeResized(HWND topLevel, int width, int height);
void NativeMinimized(HWND topLevel, bool minimized);
void NativeCloseRequested(HWND topLevel);
void NativeExposed(HWND topLevel);
// The cursor last set with SetCursor (any thread).
HCURSOR CurrentCursor();
// The number of a system cursor handle (32512 for IDC_ARROW ...), or 0.
int SystemCursorId(HCURSOR cursor);

}  // namespace bp::user
