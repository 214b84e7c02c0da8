/*
 * Registers the dialog class and the built-in control classes exactly once per process, however
 * many threads call it. It also gives those controls shared helpers: reading a window's style
 * bits, and answering font and enable messages the same way. A control procedure passes a message
 * to HandleTextControlMessage first and handles it itself only when that returns false.
 */
#include "platform/win32/user/controls.h"

#include <mutex>

#include "platform/win32/user/commctrl.h"

namespace bp::user {

void RegisterBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto add = [](LPCWSTR name, WNDPROC proc, UINT style, HBRUSH brush) {
      WNDCLASSEXW wc;
      wc.lpszClassName = name;
      wc.lpfnWndProc = proc;
      wc.style = style;
      wc.hbrBackground = brush;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      RegisterClassInternal(wc);
    };
    // The brush carries a system colour index plus one (COLOR_BTNFACE + 1). The default
    // procedure's erase subtracts the one again and paints with that system colour.
    add(WC_DIALOG, DefDlgProcW, CS_DBLCLKS, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
    add(u"Button", ButtonProc, CS_DBLCLKS, nullptr);
    add(u"Static", StaticProc, CS_DBLCLKS, nullptr);
    add(PROGRESS_CLASSW, ProgressProc, 0, nullptr);
    add(TOOLTIPS_CLASSW, TooltipProc, CS_DBLCLKS, nullptr);
  });
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

bool HandleTextControlMessage(HWND h, UINT msg, WPARAM w, LPARAM l, HFONT& font, LRESULT& result) {
  switch (msg) {
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(w);
      // A nonzero lParam asks for a redraw, so the whole client area is invalidated and erased in
      // the new font.
      if (l) InvalidateRect(h, nullptr, TRUE);
      result = 0;
      return true;
    case WM_GETFONT: result = reinterpret_cast<LRESULT>(font); return true;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); result = 0; return true;
    default: return false;
  }
}

}  // namespace bp::user
