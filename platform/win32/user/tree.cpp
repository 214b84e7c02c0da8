// The window tree: parents, visibility, positions, rectangles and text.
#include <algorithm>

#include "platform/win32/kernel/error.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/user/state.h"

using namespace bp::user;

HWND GetParent(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  Window* top = TopLevelOf(w);
  return top ? top->hwnd : nullptr;
}

// A window's first child, or the next sibling below it: the walks the program makes.
HWND GetWindow(HWND hwnd, UINT cmd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd != GW_HWNDNEXT) return nullptr;
  const std::vector<HWND>& siblings = w->parent ? Find(w->parent)->children : TopLevels();
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Guard g(Lock());
  for (Window* w = Find(hwnd); w && w->parent; w = Find(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Guard g(Lock());
  for (Window* w = Find(hwnd); w; w = w->parent ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return Find(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  return w && w->iconic ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      ThreadQueue* q = w->queue.get();
      if (q->focus == hwnd) q->focus = nullptr;
      if (q->capture == hwnd) q->capture = nullptr;
    }
  }
  if (wasDisabled == !enable) return wasDisabled;
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible, top, minimize = false, restore = false;
  HWND focusTo = nullptr;
  auto self = CurrentQueue();
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    top = w->IsTopLevel();
    bool show = cmd != SW_HIDE;
    if (cmd == SW_MINIMIZE) {
      minimize = !w->iconic;
      w->iconic = true;
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && w->iconic) {
      restore = true;
      w->iconic = false;
      // Nothing was drawn while it was an icon: the whole face comes back.
      InvalidateTree(w, nullptr, true);
    }
    if (show == wasVisible && !minimize && !restore) return wasVisible;
    if (show && !wasVisible) {
      w->style |= WS_VISIBLE;
      InvalidateTree(w, nullptr, true);
      if (top) {
        // A window shown comes to the top.
        auto& tops = TopLevels();
        std::erase(tops, hwnd);
        tops.insert(tops.begin(), hwnd);
        if (!(w->exStyle & WS_EX_NOACTIVATE) && w->queue == self) Activate(w);
      }
    } else if (!show && wasVisible) {
      w->style &= ~WS_VISIBLE;
      InvalidateUnder(w);
      ThreadQueue* q = w->queue.get();
      if (q->capture == hwnd) q->capture = nullptr;
      // A hidden window cannot keep the keyboard: a hidden button must not be pressed with
      // the space bar. The focus goes to the parent.
      for (Window* f = Find(q->focus); f && w->parent; f = f->parent ? Find(f->parent) : nullptr)
        if (f == w) {
          focusTo = w->parent;
          break;
        }
    }
  }
  if (focusTo) SetFocus(focusTo);
  // Minimising or restoring a shown window is not showing it again: a native window told to show
  // would map itself straight back out of its icon.
  if (top && wasVisible != (cmd != SW_HIDE)) GetBackend()->WindowChanged(hwnd, Backend::Change::kShown);
  if (minimize) {
    if (top && !FromBackend()) GetBackend()->WindowChanged(hwnd, Backend::Change::kMinimized);
    SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  }
  if (restore) {
    if (top && !FromBackend()) GetBackend()->WindowChanged(hwnd, Backend::Change::kRestored);
    RECT r;
    GetClientRect(hwnd, &r);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  }
  return wasVisible ? TRUE : FALSE;
}

// Without SWP_NOZORDER the window comes to the top of its siblings (HWND_TOP), the one place in
// the z-order the program asks for.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false, top = false;
  int width = 0, height = 0;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    RECT r = w->rect;
    RECT nr = r;
    if (!(flags & SWP_NOMOVE)) {
      nr.left = x;
      nr.top = y;
    }
    width = (flags & SWP_NOSIZE) ? r.right - r.left : std::max(0, cx);
    height = (flags & SWP_NOSIZE) ? r.bottom - r.top : std::max(0, cy);
    nr.right = nr.left + width;
    nr.bottom = nr.top + height;
    moved = nr.left != r.left || nr.top != r.top;
    sized = width != r.right - r.left || height != r.bottom - r.top;
    top = w->IsTopLevel();
    if (!(flags & SWP_NOZORDER)) {
      std::vector<HWND>& siblings = top ? TopLevels() : Find(w->parent)->children;
      std::erase(siblings, hwnd);
      siblings.insert(siblings.begin(), hwnd);
    }
    if (moved || sized) {
      if (w->parent && (w->style & WS_VISIBLE)) InvalidateUnder(w);
      w->rect = nr;
      if (sized && w->surface) {
        w->surface->ResizeLogical(width, height);
        InvalidateTree(w, nullptr, true);
      } else if (w->parent && (w->style & WS_VISIBLE)) {
        InvalidateTree(w, nullptr, true);  // a moved child shows its whole face at its new place
      }
    }
  }
  if (moved || sized) {
    if (top && !FromBackend()) GetBackend()->WindowChanged(hwnd, Backend::Change::kMoved);
    if (sized) SendMessageW(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(width, height));
  }
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

// Always repaints: nobody moves a window and keeps its old picture.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(w);
  return TRUE;
}

// Windows have no non-client area here: the client rectangle is the whole window. The program's
// frame removes its caption and border anyway, and the controls draw their own edges. A
// minimised window has an empty client, as its WM_SIZE said.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  if (w->iconic) {
    *rect = RECT{};
    return TRUE;
  }
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
