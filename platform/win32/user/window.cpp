// Window classes, creation and destruction, window longs.
#include <algorithm>
#include <atomic>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/user/state.h"

namespace bp::user {
namespace {

// Class registry keyed by the exact registered name. The map is allocated on first use and never
// deleted, so it exists for any caller regardless of static initialization or destruction order.
std::unordered_map<std::u16string, std::shared_ptr<WndClass>>& Classes() {
  static auto* c = new std::unordered_map<std::u16string, std::shared_ptr<WndClass>>;
  return *c;
}
// Each successful registration hands out the current value and bumps it by one under the lock;
// nothing maps an atom back to its class, so the returned atom serves only as a non-zero success
// value.
ATOM g_nextAtom = 0xC000;

// Classes go by name, spelled as registered (every caller here does); nothing here creates a
// window from a class atom.
std::shared_ptr<WndClass> FindClass(LPCWSTR name) {
  // A name passed as an integer resource value finds nothing, so creating a window by atom fails
  // with ERROR_CANNOT_FIND_WND_CLASS.
  if (IS_INTRESOURCE(name)) return nullptr;
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : it->second;
}

// Handles are never reused, so a stale one can never reach a newer window.
HWND NewHandle() {
  // The atomic counter lets threads allocate handles without the lock; values step by 4 from the
  // start, e.g. 0x10000, 0x10004, 0x10008. A handle is consumed even when creation later fails.
  static std::atomic<ULONG_PTR> next{0x10000};
  return reinterpret_cast<HWND>(next.fetch_add(4));
}

}  // namespace

// Rejects a missing name, an integer-resource name or a missing procedure before taking the lock.
// A second registration under a name already present fails with ERROR_CLASS_ALREADY_EXISTS and
// leaves the first class untouched. Only style, procedure, cursor and background are kept from the
// WNDCLASSEXW.
ATOM RegisterClassInternal(const WNDCLASSEXW& wc) {
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(Lock());
  std::u16string name = wc.lpszClassName;
  if (Classes().count(name)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  Classes()[name] = std::make_shared<WndClass>(WndClass{
      .name = name, .style = wc.style, .proc = wc.lpfnWndProc, .cursor = wc.hCursor, .background = wc.hbrBackground});
  return g_nextAtom++;
}

}  // namespace bp::user

using namespace bp::user;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // The built-in classes are registered before any lookup or insert on the registry.
  RegisterBuiltinClasses();
  return wc ? RegisterClassInternal(*wc) : 0;
}

// Copies at most maxCount - 1 characters and always terminates; returns the count copied without
// the terminator. Example: class "Button", maxCount 4 gives "But" and 3. An unknown window, null
// buffer or non-positive count gives 0.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w || !buffer || maxCount <= 0) return 0;
  int n = std::min<int>(static_cast<int>(w->cls->name.size()), maxCount - 1);
  std::copy_n(w->cls->name.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, LPVOID param) {
  RegisterBuiltinClasses();
  auto queue = CurrentQueue();
  HWND hwnd = NewHandle();
  bool topLevel = false;
  // A top-level window's surface has the screen's device pixels; asked before the lock is taken,
  // since the first such window chooses the backend.
  const int scale = (style & WS_CHILD) && parent ? 1 : DeviceScale();
  {
    Guard g(Lock());
    auto cls = FindClass(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* p = nullptr;
    if (parent) {
      p = Find(parent);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    auto w = std::make_unique<Window>();
    w->hwnd = hwnd;
    w->queue = queue;
    w->cls = cls;
    w->proc = cls->proc;
    // The window is created hidden whatever the caller asks; WS_VISIBLE is applied only after
    // WM_CREATE succeeds, through ShowWindow below.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // WS_CHILD counts only with a valid parent; a parent without WS_CHILD makes the new window
    // owned by the parent's top-level window instead of a child. For a child the menu argument is
    // its control id.
    bool child = (style & WS_CHILD) && p;
    if (child) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (p) {
      Window* top = TopLevelOf(p);
      w->owner = top ? top->hwnd : nullptr;
    }
    // Only the tooltip asks for a default place, and it places and sizes itself before it shows.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    // Negative sizes clamp to zero: x 10, width -5 gives left and right both 10.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    topLevel = w->IsTopLevel();
    if (topLevel) {
      w->surface = std::make_unique<bp::gdi::Surface>();
      w->surface->scale = scale;
      w->surface->ResizeLogical(width, height);
      TopLevels().push_back(hwnd);
    }
    if (child) p->children.push_back(hwnd);
    // The window is in the table before the lock is released and any message is sent, so the
    // procedure can already find it. The lock is not held during sends, since the procedure runs
    // inside SendMessageW and may call these functions again.
    Windows()[hwnd] = std::move(w);
  }
  CREATESTRUCTW cs{param, windowName};
  auto fail = [&] {
    DestroyWindow(hwnd);
    return static_cast<HWND>(nullptr);
  };
  // WM_NCCREATE returning 0 or WM_CREATE returning -1 destroys the window and yields null. After
  // each send the window may already have been destroyed by its own procedure; then null is
  // returned without a second destroy.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
  if (!IsWindow(hwnd)) return nullptr;
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
  if (!IsWindow(hwnd)) return nullptr;
  // MAKELPARAM puts width in the low word and height in the high word.
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// Messages go out in a fixed order: this window's WM_DESTROY, then every child's whole teardown,
// then this window's WM_NCDESTROY, then removal from every table. The children are copied after
// WM_DESTROY, because that handler may add or remove children.
void DestroyTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return;
    // With this flag set, a DestroyWindow on the same handle from inside a handler returns TRUE at
    // once instead of recursing.
    w->destroying = true;
  }
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  {
    Guard g(Lock());
    if (Window* w = Find(hwnd)) children = w->children;
  }
  for (HWND c : children) DestroyTree(c);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  HRGN region = nullptr;
  bool top = false;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    // A handler may already have removed the window during the messages above; then there is
    // nothing left to clear.
    if (!w) return;
    // Every per-thread reference to the handle is cleared, so focus, activation, capture, mouse
    // tracking, timers and the last pointer window never name a window that no longer exists.
    ThreadQueue* q = w->queue.get();
    if (q->focus == hwnd) q->focus = nullptr;
    if (q->active == hwnd) q->active = nullptr;
    if (q->capture == hwnd) q->capture = nullptr;
    if (q->track.hwnd == hwnd) q->track = MouseTrack{};
    if (q->lastPointerWindow == hwnd) q->lastPointerWindow = nullptr;
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    // Senders waiting on this window get their answer now instead of waiting on a thread that
    // may never look at its queue again.
    std::erase_if(q->sent, [&](const std::shared_ptr<SentMessage>& s) {
      if (s->hwnd != hwnd) return false;
      s->done = true;
      if (s->sender) s->sender->wake.notify_all();
      return true;
    });
    if (w->parent)
      if (Window* p = Find(w->parent)) std::erase(p->children, hwnd);
    top = w->IsTopLevel();
    std::erase(TopLevels(), hwnd);
    region = w->region;
    Windows().erase(hwnd);
  }
  // The region and the backend notice are handled after the lock is released; the backend hears
  // only of top-level windows.
  if (region) DeleteObject(region);
  if (top) GetBackend()->WindowChanged(hwnd, Backend::Change::kDestroyed);
}

}  // namespace

// Only the owning thread may destroy a window. Windows owned by this one are gathered under the
// lock, then destroyed first, each through this same function; a visible child is hidden before
// its tree is torn down.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool visibleChild = false;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->queue->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;
    // Owned windows are found by scanning every window, as no list of them is kept.
    for (auto& [h, o] : Windows())
      if (o->owner == hwnd) owned.push_back(h);
    visibleChild = w->parent && (w->style & WS_VISIBLE);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (visibleChild) ShowWindow(hwnd, SW_HIDE);
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  Guard g(Lock());
  return Find(hwnd) != nullptr;
}

namespace {

// The longs the program reads and writes: the procedure (subclassing) and the two style words.
// Returns the old value; stores `*set` when given.
LONG_PTR AccessLong(HWND hwnd, int index, const LONG_PTR* set) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  // Only the procedure and the two style words are supported; any other index fails with
  // ERROR_INVALID_PARAMETER and returns 0, which a caller cannot tell apart from an old value of
  // 0. Setting the procedure changes this window only, not its class.
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      if (set) w->proc = reinterpret_cast<WNDPROC>(*set);
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& word = index == GWL_STYLE ? w->style : w->exStyle;
      old = static_cast<LONG_PTR>(word);
      // Styles are DWORDs: the old value is zero-extended into LONG_PTR, and a new one keeps only
      // its low 32 bits.
      if (set) word = static_cast<DWORD>(*set);
      return old;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return AccessLong(hwnd, index, nullptr); }
// The getter passes no new value; the setter passes the address of its own parameter, so
// AccessLong both returns the old value and stores the new one.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return AccessLong(hwnd, index, &value); }
