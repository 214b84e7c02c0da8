// Internal: the window table, the per-thread message queues, the pointer and keyboard state and
// the one lock guarding them all. Everything here is guarded by Lock() unless it says otherwise;
// window procedures are never called while it is held.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user.h"

namespace bp::user {

using Guard = std::unique_lock<std::mutex>;
std::mutex& Lock();

struct WndClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

// State of a built-in control kept beside its window.
struct ControlData {
  virtual ~ControlData() = default;
};

struct ThreadQueue;

// Raw pointer or key input, turned into window messages on the receiving thread.
struct InputEvent {
  enum Kind { kMove, kButtonDown, kButtonUp, kKeyDown, kKeyUp } kind = kMove;
  POINT screen;     // pointer events
  int button = 0;   // 0 left, 1 right, 2 middle
  UINT key = 0;     // virtual key
  DWORD time = 0;
  WPARAM keyFlags = 0;  // pointer events: MK_* as they were when the event happened
  bool alt = false;     // key events: Alt held when the event happened
};

struct QueueItem {
  bool isInput = false;
  MSG msg;
  InputEvent input;
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  std::uint64_t due = 0;
};

struct MouseTrack {
  HWND hwnd = nullptr;
  bool leave = false, hover = false;
  UINT hoverTime = 0;
  std::uint64_t hoverStart = 0;
  POINT hoverOrigin;  // screen
};

struct ThreadQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::condition_variable wake;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<QueueItem> posted;
  bool quit = false;
  int quitCode = 0;
  bool idle = false;     // blocked in a wait with nothing to do
  std::vector<Timer> timers;
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  MouseTrack track;
  HWND lastPointerWindow = nullptr;
  // double-click detection
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  std::uint64_t lastClickTime = 0;
  POINT lastClickPoint;
  std::uint64_t lastPump = 0;  // when the backend last read native events on this thread
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // top of the z-order first
  RECT rect;                   // in the parent's client coordinates; screen for top-level windows
  std::u16string text;
  std::u16string desktopTitle;  // shown by the desktop while `text` is empty
  LONG_PTR id = 0;
  HICON iconBig = nullptr, iconSmall = nullptr;
  bool dirty = false, erase = false;
  RECT update;  // client coordinates
  bool iconic = false;
  HRGN region = nullptr;
  std::unique_ptr<bp::gdi::Surface> surface;  // top-level windows
  bool needsPresent = false;
  bool destroying = false;
  std::unique_ptr<ControlData> control;  // a built-in control's or a dialog's own state

  bool IsTopLevel() const { return parent == nullptr; }
};

inline MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, POINT pt = {}) {
  return MSG{hwnd, message, wParam, lParam, pt};
}

// The window behind a handle, or null. Lock held.
Window* Find(HWND hwnd);
// The window's top-level ancestor (itself for a top-level window). Lock held.
Window* TopLevelOf(Window* w);
// The queue of the calling thread, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread, or null. Lock held.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
// All windows / queues. Lock held.
std::unordered_map<HWND, std::unique_ptr<Window>>& Windows();
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& Queues();
// Top-level windows, topmost first. Lock held.
std::vector<HWND>& TopLevels();
// Tells a queue that it has work. Lock held.
void Wake(ThreadQueue* q);
// Queues a posted message. Lock held.
void Enqueue(ThreadQueue* q, const MSG& msg);
// Queues raw input for the thread of `q`. Lock held.
void EnqueueInput(ThreadQueue* q, const InputEvent& e);
// Screen position of the window's client origin. Lock held.
POINT ClientOrigin(Window* w);
// Window rectangle in screen coordinates. Lock held.
RECT ScreenRect(Window* w);
// The current time of the active backend, in milliseconds.
std::uint64_t Now();
// Hooks the message retrieval runs, so paint, input and timers live in their own units.
// Each is called with the lock held and may unlock it.
bool TakePaintMessage(ThreadQueue* q, MSG* out);  // a WM_PAINT due
void PresentPending(Guard& g, ThreadQueue* q);   // frames drawn since
bool TakeTimerMessage(ThreadQueue* q, bool remove, MSG* out);
std::uint64_t NextDeadline(ThreadQueue* q);  // timers and hover; UINT64_MAX when none
void CheckHover(ThreadQueue* q);             // posts WM_MOUSEHOVER when due
// True while the backend itself changes a window (so it is not told its own change).
bool FromBackend();
// Signalled whenever a queue starts waiting idle.
std::condition_variable& IdleSignal();
// Takes the raw input item at the front of the queue and puts the messages it makes in its
// place (may unlock).
void CookFrontInput(Guard& g, ThreadQueue* q);

struct InputState {
  POINT pointer;
  bool keys[256] = {};
  HWND foreground = nullptr;
  HCURSOR cursor = nullptr;
  // While a button is held, the pointer stays with the thread that got the press, as a
  // pointer grab does: the capture that thread takes may come after later events were queued.
  std::weak_ptr<ThreadQueue> pressQueue;
};
InputState& Input();
// The topmost shown top-level window at a screen point, tooltips excluded.
Window* TopLevelAtLocked(POINT screen);
// Makes a top-level window the active one of its thread and the one keys go to.
void Activate(Window* top);

// Update regions. Adds `rect` (client coordinates; null = all) to the window's update area and
// to the children it covers.
void InvalidateTree(Window* w, const RECT* rect, bool erase);
// The area a window covers in its parent (or nothing for a top-level window) needs repainting.
void InvalidateUnder(Window* w);

// The window classes the layer brings (dialog, button, static, progress, tooltip), registered
// once; every entry that looks up a class calls it first. Without the lock.
void RegisterBuiltinClasses();
ATOM RegisterClassInternal(const WNDCLASSEXW& wc);
// WM_SYSCOMMAND's default handling (close, minimise, the move and size loops). Without the lock.
LRESULT DefaultSysCommand(HWND hwnd, WPARAM command, LPARAM lParam);

}  // namespace bp::user
