// The headless backend: windows live in memory only, time is a virtual clock that only the test
// moves, and input is injected by the test. Deterministic: nothing happens by itself.
//
// Threads: every function here may be called from any thread, in particular from a test thread
// while another thread runs the windows (a modal dialog blocks its own thread). Input and clock
// steps are queued for the windows' threads; WaitIdle blocks until they have handled everything.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/types.h"

namespace bp::user {
class Backend;
}

namespace bp::headless {

// Installs the headless backend for the windows created from now on. Idempotent; a later call
// keeps the clock, pointer and work area.
void Use();

// The work area (SPI_GETWORKAREA) in device pixels on a 1920 x 1080 screen; default
// (0, 0, 1920, 1040). Windows see both divided by the scale.
void SetWorkArea(const RECT& workArea);

// Device pixels per logical pixel for the top-level windows created from now on: $BUGPOST_SCALE
// (1..8) when the backend is first used, else 1, until set here. Pictures (Pixel, SavePng) and
// pointer input are in device pixels.
void SetScale(int scale);

// Pointer input in screen coordinates (device pixels), with the left button.
void MovePointer(int x, int y);
void ButtonDown();
void ButtonUp();
// Move, press and release at (x, y).
void Click(int x, int y);
// Key input with virtual-key codes.
void KeyDown(UINT vk);
void KeyUp(UINT vk);
void PressKey(UINT vk);

// The virtual clock in milliseconds (timers, hover, double clicks). Starts at 1000.
std::uint64_t Now();
void AdvanceClock(std::uint64_t ms);

// Blocks until every thread that owns windows waits with nothing left to do; the caller's own
// windows are served meanwhile. False when that has not happened within `timeoutMs`.
bool WaitIdle(int timeoutMs = 5000);

// The last presented picture of a top-level window, in window coordinates (device pixels), as an RGB() value;
// CLR_INVALID outside the window, outside its region, or before its first paint.
COLORREF Pixel(HWND topLevel, int x, int y);
// Number of pictures presented for the window so far.
int PresentCount(HWND topLevel);
// Writes the last picture as PNG (pixels outside the window region transparent).
bool SavePng(HWND topLevel, const std::string& path);
// Where tests keep such files: $BUGPOST_ARTIFACTS, else the current directory.
std::string ArtifactPath(const std::string& fileName);

// The first window of the class (its registered name, exactly): top-level windows first, then
// their descendants in z-order.
HWND FindWindowByClass(const WCHAR* className);

// The system cursor number of the cursor last set (32512 arrow, 32649 hand...).
int CursorId();

// The one headless backend object, for the default backend choice.
std::shared_ptr<bp::user::Backend> Instance();
// Chosen for want of a display rather than by name: it then reports no screen.
void SetUnseen(bool unseen);

}  // namespace bp::headless
