// Pointer and key input: raw events from the backend become window messages on the thread that
// owns the window under the pointer (or the capture, or the focus).
#include <algorithm>
#include <cstdlib>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/state.h"

namespace bp::user {
namespace {

// Two presses make a double click when they fall on the same window with the same button message,
// within this many pixels on each axis, and within kDoubleClickTime of each other.
constexpr int kDoubleClickDistance = 4;
// Compared against differences of Now() values.
constexpr std::uint64_t kDoubleClickTime = 500;
// Hover timing restarts once the pointer moves more than this many pixels on either axis from
// where it began.
constexpr int kHoverDistance = 4;

// The first queue whose capture window still exists. A queue holding a destroyed capture handle is
// passed over.
ThreadQueue* CaptureQueue() {
  for (auto& [id, q] : Queues())
    if (q->capture && Find(q->capture)) return q.get();
  return nullptr;
}

// The key-state slots of the left, right and middle buttons.
constexpr UINT kButtonKeys[3] = {VK_LBUTTON, VK_RBUTTON, 4};

// The deepest shown, enabled window under a point of a top-level window. Lock held.
HWND Descend(Window* top, POINT screen) {
  // Walks down one level at a time, turning the screen point into each window's client coordinates
  // and taking the first matching child in `children` order. It stops at a window with no such
  // child, which may be `top` itself.
  Window* cur = top;
  for (;;) {
    POINT o = ClientOrigin(cur);
    POINT local{screen.x - o.x, screen.y - o.y};
    auto it = std::find_if(cur->children.begin(), cur->children.end(), [&](HWND h) {
      Window* c = Find(h);
      return c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && PtInRect(&c->rect, local);
    });
    if (it == cur->children.end()) return cur->hwnd;
    cur = Find(*it);
  }
}

// Hit test down the tree: a window answering HTTRANSPARENT lets the pointer through to its parent.
HWND HitWindow(Guard& g, Window* top, POINT screen, LRESULT* hit) {
  HWND h = Descend(top, screen);
  // The lock is dropped because WM_NCHITTEST runs window procedures. Callers must look windows up
  // again afterwards.
  g.unlock();
  LRESULT code = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  // A window answering HTTRANSPARENT passes the point to its parent. At a window with no parent
  // the loop stops and keeps HTTRANSPARENT.
  while (code == HTTRANSPARENT) {
    HWND parent = GetAncestor(h, GA_PARENT);
    if (!parent) break;
    h = parent;
    code = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  }
  g.lock();
  *hit = code;
  return h;
}

UINT ButtonMessage(int button, bool down, bool dbl, bool client) {
  static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  // Up and double-click messages follow each down message by 1 and 2. Releasing button 1 gives
  // WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP. Out-of-range buttons clamp to 0..2.
  UINT m = downs[std::clamp(button, 0, 2)] + (down ? (dbl ? 2 : 0) : 1);
  // Moves to the same offset among the non-client messages, so WM_LBUTTONDBLCLK becomes
  // WM_NCLBUTTONDBLCLK.
  if (!client) m = m - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
  return m;
}

void CookPointer(Guard& g, ThreadQueue* q, const InputEvent& e, std::vector<MSG>& out) {
  HWND target = nullptr;
  LRESULT hit = HTNOWHERE;
  bool captured = false;
  // Capture wins over hit testing. All pointer input then goes to the capture window as client
  // input, and it gets no WM_SETCURSOR.
  if (q->capture && Find(q->capture)) {
    target = q->capture;
    hit = HTCLIENT;
    captured = true;
  } else if (Window* top = TopLevelAtLocked(e.screen); top && top->queue.get() == q) {
    target = HitWindow(g, top, e.screen, &hit);
    // HitWindow released the lock, so the window may be gone.
    if (!Find(target)) target = nullptr;
  }
  bool client = captured || hit == HTCLIENT;
  // Leaving: the tracked window is no longer the one under the pointer's client area.
  MouseTrack& t = q->track;
  // The leave goes out when the pointer reaches another window or the tracked window's frame.
  // Tracking then ends, and hover with it.
  if (t.hwnd && t.leave && (target != t.hwnd || !client)) {
    out.push_back(MakeMsg(t.hwnd, WM_MOUSELEAVE, 0, 0, e.screen));
    t = MouseTrack{};
  }
  // From an origin of (100,100), a move to (105,100) is 5 pixels out, over the limit, so the hover
  // wait starts again from there.
  if (t.hwnd && t.hover && target == t.hwnd &&
      (std::abs(e.screen.x - t.hoverOrigin.x) > kHoverDistance || std::abs(e.screen.y - t.hoverOrigin.y) > kHoverDistance)) {
    t.hoverStart = Now();
    t.hoverOrigin = e.screen;
  }
  // Read by _TrackMouseEvent to decide whether the pointer is already elsewhere.
  q->lastPointerWindow = client ? target : nullptr;
  if (!target) return;
  // WM_SETCURSOR is always given the client form of the message, even over the frame.
  UINT mouseMsg = e.kind == InputEvent::kMove ? WM_MOUSEMOVE : ButtonMessage(e.button, e.kind == InputEvent::kButtonDown, false, true);
  if (!captured) {
    g.unlock();
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(hit), mouseMsg));
    g.lock();
    // The WM_SETCURSOR handler may have destroyed the target.
    if (!Find(target)) return;
  }
  Window* w = Find(target);
  POINT o = ClientOrigin(w);
  LPARAM clientPos = MAKELPARAM(e.screen.x - o.x, e.screen.y - o.y);
  LPARAM screenPos = MAKELPARAM(e.screen.x, e.screen.y);
  if (e.kind == InputEvent::kMove) {
    // Nothing here follows the pointer over a frame's edges and caption: no WM_NCMOUSEMOVE.
    if (client) out.push_back(MakeMsg(target, WM_MOUSEMOVE, e.keyFlags, clientPos, e.screen));
    return;
  }
  bool down = e.kind == InputEvent::kButtonDown;
  bool dbl = false;
  if (down) {
    UINT plain = ButtonMessage(e.button, true, false, client);
    std::uint64_t now = Now();
    // Frame clicks always pair into double clicks. Client clicks pair only for classes with
    // CS_DBLCLKS.
    bool wantsDbl = !client || (w->cls->style & CS_DBLCLKS);
    dbl = wantsDbl && q->lastClickWindow == target && q->lastClickMessage == plain &&
          now - q->lastClickTime <= kDoubleClickTime &&
          std::abs(e.screen.x - q->lastClickPoint.x) <= kDoubleClickDistance &&
          std::abs(e.screen.y - q->lastClickPoint.y) <= kDoubleClickDistance;
    if (dbl) {
      // Clearing the last click means a third quick click is a plain press again.
      q->lastClickWindow = nullptr;  // a third click starts again
    } else {
      q->lastClickWindow = target;
      q->lastClickMessage = plain;
      q->lastClickTime = now;
      q->lastClickPoint = e.screen;
    }
    // A click brings its top-level window forward.
    if (Window* top = TopLevelOf(w); top && !(top->exStyle & WS_EX_NOACTIVATE)) Activate(top);
  }
  // Frame buttons carry the hit code and the screen point instead of the key flags and client point.
  out.push_back(MakeMsg(target, ButtonMessage(e.button, down, dbl, client), client ? e.keyFlags : static_cast<WPARAM>(hit),
                        client ? clientPos : screenPos, e.screen));
}

void CookKey(ThreadQueue* q, const InputEvent& e, std::vector<MSG>& out) {
  // Keys go to the focus window, or to the active window when nothing has focus, and are dropped
  // when neither exists.
  HWND target = q->focus && Find(q->focus) ? q->focus : (q->active && Find(q->active) ? q->active : nullptr);
  if (!target) return;
  bool down = e.kind == InputEvent::kKeyDown;
  // With Alt held (and for Alt itself) keys are system keys, as F4 to close needs.
  bool sys = e.alt || e.key == VK_MENU;
  // The repeat count is 1. The key-up form also sets the previous-state and transition bits, and
  // bit 29 marks a system key.
  LPARAM l = (down ? 1 : static_cast<LPARAM>(0xC0000001u)) | (sys ? (1 << 29) : 0);
  UINT msg = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  out.push_back(MakeMsg(target, msg, e.key, l, Input().pointer));
}

void PostPointer(const InputEvent& e) {
  Guard g(Lock());
  auto& in = Input();
  in.pointer = e.screen;
  if (e.kind == InputEvent::kButtonDown || e.kind == InputEvent::kButtonUp)
    in.keys[kButtonKeys[std::clamp(e.button, 0, 2)]] = e.kind == InputEvent::kButtonDown;
  InputEvent ev = e;
  // Only the left and right buttons are reported in the key flags.
  ev.keyFlags = (in.keys[VK_LBUTTON] ? MK_LBUTTON : 0) | (in.keys[VK_RBUTTON] ? MK_RBUTTON : 0);
  ThreadQueue* target = CaptureQueue();
  auto pressed = in.pressQueue.lock();
  // After a press, the queue that received it keeps getting pointer input until every button is
  // up, even over another thread's window. A queue no longer `alive` loses this.
  if (!target && pressed && pressed->alive) target = pressed.get();
  if (!target)
    if (Window* top = TopLevelAtLocked(e.screen)) target = top->queue.get();
  if (target) EnqueueInput(target, ev);
  if (e.kind == InputEvent::kButtonDown && target) {
    // Each press refreshes the pressing queue. It is cleared only once all three buttons are
    // released.
    in.pressQueue = QueueOf(target->threadId);
  } else if (e.kind == InputEvent::kButtonUp && std::none_of(std::begin(kButtonKeys), std::end(kButtonKeys),
                                                              [&](UINT vk) { return in.keys[vk]; })) {
    in.pressQueue.reset();
  }
  // A thread whose window the pointer left hears of it too, so it can send WM_MOUSELEAVE.
  for (auto& [id, q] : Queues())
    if (q.get() != target && (q->track.hwnd || q->lastPointerWindow)) {
      // Sent as a move, so that thread runs its leave and hover checks against the new point.
      InputEvent moved = ev;
      moved.kind = InputEvent::kMove;
      EnqueueInput(q.get(), moved);
    }
}

}  // namespace

InputState& Input() {
  // Never freed, so the state outlives static destruction.
  static auto* s = new InputState;
  return *s;
}

Window* TopLevelAtLocked(POINT p) {
  for (HWND h : TopLevels()) {
    Window* w = Find(h);
    if (!w || !(w->style & WS_VISIBLE) || w->iconic) continue;
    if (w->exStyle & WS_EX_TRANSPARENT) continue;
    if (!PtInRect(&w->rect, p)) continue;
    // Regions are tested in window-relative coordinates. With rect.left 100, screen x 130 tests x
    // 30.
    if (w->region && !PtInRegion(w->region, p.x - w->rect.left, p.y - w->rect.top)) continue;
    return w;
  }
  return nullptr;
}

// Called with the lock held. The front posted entry must be an input event.
void CookFrontInput(Guard& g, ThreadQueue* q) {
  InputEvent e = q->posted.front().input;
  q->posted.pop_front();
  std::vector<MSG> out;
  if (e.kind == InputEvent::kKeyDown || e.kind == InputEvent::kKeyUp) CookKey(q, e, out);
  else CookPointer(g, q, e, out);
  // Pushing the results in reverse onto the front keeps their order and puts them ahead of
  // anything already queued.
  for (auto it = out.rbegin(); it != out.rend(); ++it) q->posted.push_front({false, *it, {}});
}

void InputPointerMove(POINT screen) { PostPointer({.kind = InputEvent::kMove, .screen = screen}); }

void InputButton(int button, bool down, POINT screen) {
  PostPointer({.kind = down ? InputEvent::kButtonDown : InputEvent::kButtonUp, .screen = screen, .button = button});
}

void InputKey(UINT vk, bool down) {
  Guard g(Lock());
  // Only the low byte indexes the key table.
  Input().keys[vk & 0xFF] = down;
  // `alt` is read after this key's update, so pressing Alt itself gives true and releasing it
  // gives false.
  InputEvent e{.kind = down ? InputEvent::kKeyDown : InputEvent::kKeyUp, .screen = {}, .key = vk, .alt = Input().keys[VK_MENU]};
  // Keys go to the thread of the window the user last activated.
  if (Window* w = Find(Input().foreground)) EnqueueInput(w->queue.get(), e);
}

// Only the hit code comes back; the window that answered it is not returned.
LRESULT HitTestAt(HWND topLevel, POINT screen) {
  Guard g(Lock());
  LRESULT hit = HTNOWHERE;
  if (Window* top = Find(topLevel)) HitWindow(g, top, screen, &hit);
  return hit;
}

void Activate(Window* w) {
  // Sets the queue's active window and the global foreground. No activation messages are sent.
  w->queue->active = w->hwnd;
  Input().foreground = w->hwnd;
}

}  // namespace bp::user

using namespace bp::user;

namespace {
// Gives the thread's capture to `to` (null: releases it); the window that loses it hears of it.
HWND ChangeCapture(HWND to) {
  // Acts only on the calling thread's queue. A `to` that no longer exists returns null and leaves
  // the capture as it was.
  auto q = CurrentQueue();
  HWND old;
  {
    Guard g(Lock());
    if (to && !Find(to)) return nullptr;
    old = q->capture;
    q->capture = to;
  }
  // Sent after the lock is released, and only when the capture actually moves to another window.
  if (old && old != to) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(to));
  return old;
}
}  // namespace

// A null window does nothing and returns null; ReleaseCapture is how the capture is cleared.
HWND SetCapture(HWND hwnd) { return hwnd ? ChangeCapture(hwnd) : nullptr; }

BOOL ReleaseCapture() {
  ChangeCapture(nullptr);
  return TRUE;
}

HWND GetCapture() {
  auto q = CurrentQueue();
  Guard g(Lock());
  return q->capture;
}

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old;
  {
    Guard g(Lock());
    old = q->focus;
    if (hwnd) {
      Window* w = Find(hwnd);
      // Only an enabled window of the calling thread can take the focus. Others fail with null and
      // change nothing.
      if (!w || w->queue != q || (w->style & WS_DISABLED)) return nullptr;
      if (Window* t = TopLevelOf(w)) Activate(t);
    }
    // Setting the focus to the window that has it sends no messages.
    if (old == hwnd) return old;
    q->focus = hwnd;
  }
  // The old window loses the focus before the new one gains it, and each hears which window is on
  // the other side.
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto q = CurrentQueue();
  Guard g(Lock());
  // A focus handle whose window was destroyed reads as null.
  return q->focus && Find(q->focus) ? q->focus : nullptr;
}

HWND GetForegroundWindow() {
  Guard g(Lock());
  return Find(Input().foreground) ? Input().foreground : nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  Guard g(Lock());
  *point = Input().pointer;
  return TRUE;
}

short GetKeyState(int vk) {
  Guard g(Lock());
  // Only the high bit is ever set, so the short is negative exactly when the key is down, which is
  // what `< 0` tests check.
  return Input().keys[vk & 0xFF] ? static_cast<short>(0x8000) : 0;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  // A smaller cbSize is rejected.
  if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  auto q = CurrentQueue();
  Guard g(Lock());
  MouseTrack& t = q->track;
  Window* w = Find(tme->hwndTrack);
  if (!w || w->queue != q) return FALSE;
  // With the pointer not over this window's client area, a leave request is answered at once. A
  // hover request is then ignored.
  if (q->lastPointerWindow != tme->hwndTrack) {
    // The pointer is elsewhere already: the leave comes at once.
    if (tme->dwFlags & TME_LEAVE) Enqueue(q.get(), MakeMsg(tme->hwndTrack, WM_MOUSELEAVE));
    return TRUE;
  }
  // Tracking a different window drops the old window's leave and hover requests.
  if (t.hwnd != tme->hwndTrack) t = MouseTrack{};
  t.hwnd = tme->hwndTrack;
  if (tme->dwFlags & TME_LEAVE) t.leave = true;
  if (tme->dwFlags & TME_HOVER) {
    t.hover = true;
    t.hoverTime = tme->dwHoverTime;
    // The hover wait starts from the current time and pointer position.
    t.hoverStart = Now();
    t.hoverOrigin = Input().pointer;
  }
  Wake(q.get());
  return TRUE;
}
