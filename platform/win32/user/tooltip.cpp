// Tooltips "tooltips_class32": a small popup near the pointer, shown after the pointer has rested
// on the tool for the initial delay (mouse messages reach it through TTM_RELAYEVENT) and hidden after
// the pop-up delay, on a click, or when the pointer leaves the tool.
#include <algorithm>
#include <string>

#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/controls.h"

namespace bp::user {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kPadding = 4;
constexpr COLORREF kTextColor = RGB(0, 0, 0);

// A tooltip here describes one tool, as each of the program's buttons has a tooltip of its own,
// and the tool is a whole window (TTF_IDISHWND: `uId` is its handle). A tool whose text is a
// callback shows nothing until it is given a text: nobody here answers the request for one.
struct TipData : ControlData {
  HWND tool = nullptr;
  std::u16string text;
  int initial = 500, autopop = 5000;
  bool over = false;  // the pointer is on the tool
  bool shown = false;
};

void FillColor(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void FrameColor(HDC dc, const RECT& r, COLORREF c) {
  FillColor(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
  FillColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
  FillColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
}

bool IsTool(TipData* d, const TOOLINFOW* ti) { return ti && d->tool && reinterpret_cast<HWND>(ti->uId) == d->tool; }

void SetText(TipData* d, LPCWSTR text) {
  d->text = text == LPSTR_TEXTCALLBACKW || !text || IS_INTRESOURCE(text) ? u"" : text;
}

void Hide(HWND h, TipData* d) {
  KillTimer(h, kPopTimer);
  if (!d->shown) return;
  d->shown = false;
  ShowWindow(h, SW_HIDE);
}

void Show(HWND h, TipData* d) {
  if (d->text.empty()) {
    Hide(h, d);
    return;
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, d->text.c_str(), static_cast<int>(d->text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  POINT p;
  GetCursorPos(&p);
  int w = size.cx + 2 * kPadding, hgt = size.cy + 2 * kPadding;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = std::clamp<int>(p.x, work.left, std::max<int>(work.left, work.right - w));
  int y = p.y + 20;
  if (y + hgt > work.bottom) y = p.y - hgt - 2;
  SetWindowPos(h, HWND_TOP, x, y, w, hgt, SWP_NOACTIVATE);
  InvalidateRect(h, nullptr, TRUE);
  if (!d->shown) {
    d->shown = true;
    ShowWindow(h, SW_SHOW);
  }
  SetTimer(h, kPopTimer, static_cast<UINT>(d->autopop), nullptr);
}

// A click hides the tip until the pointer has left the tool and come back: only entering the
// tool arms the show timer.
void Relay(HWND h, TipData* d, const MSG& m) {
  const bool onTool = d->tool && m.hwnd == d->tool;
  switch (m.message) {
    case WM_MOUSEMOVE:
      if (onTool == d->over) return;
      d->over = onTool;
      KillTimer(h, kShowTimer);
      if (onTool) SetTimer(h, kShowTimer, static_cast<UINT>(d->initial), nullptr);
      else Hide(h, d);
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
      KillTimer(h, kShowTimer);
      Hide(h, d);
      return;
    case WM_MOUSELEAVE:
      if (d->over && onTool) {
        d->over = false;
        KillTimer(h, kShowTimer);
        Hide(h, d);
      }
      return;
    default: return;
  }
}

}  // namespace

LRESULT CALLBACK TooltipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TipData* d = ControlState<TipData>(h);
  if (!d) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case WM_CREATE:
      // Never takes the pointer or the activation from the window it describes.
      SetWindowLongPtrW(h, GWL_EXSTYLE,
                        GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW |
                            WS_EX_TOPMOST);
      return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case TTM_ADDTOOLW: {
      // Adding the same window again gives it the new text; a second window is refused.
      auto* ti = reinterpret_cast<TOOLINFOW*>(l);
      if (!ti || !(ti->uFlags & TTF_IDISHWND) || (d->tool && !IsTool(d, ti))) return FALSE;
      d->tool = reinterpret_cast<HWND>(ti->uId);
      SetText(d, ti->lpszText);
      return TRUE;
    }
    case TTM_UPDATETIPTEXTW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(l);
      if (!IsTool(d, ti)) return 0;
      SetText(d, ti->lpszText);
      if (d->shown) Show(h, d);
      return 0;
    }
    case TTM_GETTOOLCOUNT: return d->tool ? 1 : 0;
    case TTM_GETTEXTW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(l);
      if (!IsTool(d, ti)) return FALSE;
      if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACKW) {
        // The buffer size comes in wParam; without it, 80 characters as classically.
        std::size_t room = w ? w : 80;
        std::size_t n = std::min(d->text.size(), room - 1);
        std::copy_n(d->text.data(), n, ti->lpszText);
        ti->lpszText[n] = 0;
      }
      return TRUE;
    }
    case TTM_SETDELAYTIME: {
      // Only the automatic form: the others' delays follow from it.
      if (w != TTDT_AUTOMATIC) return 0;
      int ms = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l)));
      if (ms < 0) ms = 500;
      d->initial = ms;
      d->autopop = ms * 10;
      return 0;
    }
    case TTM_RELAYEVENT:
      if (auto* m = reinterpret_cast<MSG*>(l)) Relay(h, d, *m);
      return 0;
    case WM_TIMER:
      if (w == kShowTimer) {
        KillTimer(h, kShowTimer);
        Show(h, d);
      } else if (w == kPopTimer) {
        Hide(h, d);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillColor(dc, rc, RGB(255, 255, 225));
      FrameColor(dc, rc, RGB(118, 118, 118));
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, kTextColor);
      RECT text{rc.left + kPadding, rc.top + kPadding, rc.right - kPadding, rc.bottom - kPadding};
      DrawTextW(dc, d->text.c_str(), static_cast<int>(d->text.size()), &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace bp::user
