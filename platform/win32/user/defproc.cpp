// The default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/user/state.h"

using namespace bp::user;

namespace {

// The window text and the desktop title both reach the native window's title.
BOOL StoreTitleText(HWND hwnd, std::u16string Window::*field, LPCWSTR text) {
  {
    // The lock covers only the field store. The backend is told after the guard's scope ends, so
    // the lock is not held across that call.
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // A null text stores an empty string rather than failing.
    w->*field = text ? text : u"";
  }
  if (auto b = ExistingBackend()) b->WindowChanged(hwnd, Backend::Change::kText);
  return TRUE;
}

LRESULT SetText(HWND hwnd, LPCWSTR text) { return StoreTitleText(hwnd, &Window::text, text); }

}  // namespace

// Stores into the desktop title instead of the window text, and sends the backend the same kText
// change.
BOOL SetDesktopTitle(HWND hwnd, LPCWSTR title) { return StoreTitleText(hwnd, &Window::desktopTitle, title); }

namespace {

LRESULT GetText(HWND hwnd, WPARAM max, LPWSTR buffer) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  // A null buffer or a zero size writes nothing and returns 0.
  if (!w || !buffer || max == 0) return 0;
  // `max` counts the terminator. For the text "Hello" with max 4, three characters "Hel" are
  // copied plus a NUL, and 3 is returned.
  std::size_t n = std::min<std::size_t>(w->text.size(), max - 1);
  std::copy_n(w->text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// The class brushes here are system colours (index + 1), as the dialog class has.
LRESULT EraseWithClassBrush(HWND hwnd, HDC dc) {
  HBRUSH brush = nullptr;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return 0;
    brush = w->cls->background;
  }
  // A class without a brush leaves the background unerased and returns 0.
  if (!brush) return 0;
  RECT r;
  GetClientRect(hwnd, &r);
  // Turns index-plus-one back into the index. A fresh solid brush is made and deleted on each
  // erase, so no brush outlives the call.
  HBRUSH b = CreateSolidBrush(GetSysColor(static_cast<int>(reinterpret_cast<ULONG_PTR>(brush)) - 1));
  FillRect(dc, &r, b);
  DeleteObject(b);
  return 1;
}

LRESULT CursorForHit(HWND hwnd, LRESULT hit) {
  // Over the client area the class cursor is shown. A class with no cursor leaves the current
  // cursor alone.
  if (hit == HTCLIENT) {
    HCURSOR c = nullptr;
    {
      Guard g(Lock());
      if (Window* w = Find(hwnd)) c = w->cls->cursor;
    }
    if (c) SetCursor(c);
    return FALSE;
  }
  // HTLEFT, HTRIGHT, HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT
  static const LPCWSTR kEdgeCursors[] = {IDC_SIZEWE,   IDC_SIZEWE, IDC_SIZENS,   IDC_SIZENWSE,
                                         IDC_SIZENESW, IDC_SIZENS, IDC_SIZENESW, IDC_SIZENWSE};
  // For example, HTTOP is the third code from HTLEFT, so index 2 picks IDC_SIZENS. Hit codes
  // outside the edge range get the arrow.
  bool edge = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
  SetCursor(LoadCursorW(nullptr, edge ? kEdgeCursors[hit - HTLEFT] : IDC_ARROW));
  return FALSE;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // Only a real string becomes the window text. A resource ordinal is skipped, and creation
      // goes on either way.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(hwnd, cs->lpszName);
      return TRUE;
    }
    case WM_NCHITTEST: {
      RECT r;
      if (!GetWindowRect(hwnd, &r)) return HTNOWHERE;
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // The rectangle is half-open, and every point inside it counts as client. The default
      // procedure itself never reports caption or border codes.
      return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETTEXT: return SetText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT: return GetText(hwnd, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      Guard g(Lock());
      Window* w = Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return EraseWithClassBrush(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Begin and end with nothing drawn, which validates the area so the window is not asked to
      // paint it again.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETICON: {
      HICON old;
      {
        Guard g(Lock());
        Window* w = Find(hwnd);
        if (!w) return 0;
        // Any wParam other than ICON_BIG selects the small icon. The previous icon is returned to
        // the caller.
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
      }
      if (auto b = ExistingBackend()) b->WindowChanged(hwnd, Backend::Change::kIcon);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Guard g(Lock());
      Window* w = Find(hwnd);
      // No small icon of its own is made from the big one: a window shows what it was given.
      return w ? reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall) : 0;
    }
    case WM_SETCURSOR: {
      // The parent has the first say.
      HWND parent = GetAncestor(hwnd, GA_PARENT);
      // A parent that answers TRUE has set the cursor, and the child stops there.
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The short cast sign-extends negative hit codes such as HTERROR, so they stay negative and
      // fall outside the edge range.
      return CursorForHit(hwnd, static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))));
    }
    case WM_SYSCOMMAND: return DefaultSysCommand(hwnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      // The caption drags the window; a frame that offers edges starts their SC_SIZE itself.
      if (static_cast<LRESULT>(wParam) == HTCAPTION) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4)
        if (HWND top = GetAncestor(hwnd, GA_ROOT)) PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    // Messages not listed here are answered with 0 and have no effect.
    default: return 0;
  }
}
