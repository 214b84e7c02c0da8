// The "Button" class, push buttons (default and owner-drawn): press with the pointer
// (captured; released over the button it clicks), or with the space bar.
#include "platform/win32/user/controls.h"

namespace bp::user {
namespace {

struct ButtonData : ControlData {
  HFONT font = nullptr;
  bool pushed = false;     // drawn pressed
  bool mouseDown = false;  // left button went down on it and the capture is ours
  bool keyDown = false;    // space bar held on it
};

bool Inside(HWND h, LPARAM l) {
  RECT r;
  GetClientRect(h, &r);
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  return PtInRect(&r, p) != FALSE;
}

void NotifyClicked(HWND h) {
  if (HWND parent = GetAncestor(h, GA_PARENT))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

void SetPushed(HWND h, ButtonData* d, bool pushed) {
  if (d->pushed == pushed) return;
  d->pushed = pushed;
  InvalidateRect(h, nullptr, FALSE);
}

// The program's buttons are owner-drawn: the parent draws the face. A plain button has no face
// of its own here.
void Paint(HWND h, ButtonData* d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  DWORD style = StyleOf(h);
  HWND parent = GetAncestor(h, GA_PARENT);
  if ((style & BS_TYPEMASK) == BS_OWNERDRAW && parent) {
    DRAWITEMSTRUCT dis{};
    dis.itemState = (d->pushed ? ODS_SELECTED : 0) | ((style & WS_DISABLED) ? ODS_DISABLED : 0);
    dis.hwndItem = h;
    dis.hDC = dc;
    GetClientRect(h, &dis.rcItem);
    SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&dis));
  }
  EndPaint(h, &ps);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ButtonData* d = ControlState<ButtonData>(h);
  if (!d) return DefWindowProcW(h, msg, w, l);
  DWORD type = StyleOf(h) & BS_TYPEMASK;
  if (LRESULT r = 0; HandleTextControlMessage(h, msg, w, l, d->font, r)) return r;
  switch (msg) {
    case WM_GETDLGCODE:
      return type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(h);
      if (!(StyleOf(h) & WS_DISABLED)) SetFocus(h);
      d->mouseDown = true;
      SetPushed(h, d, true);
      return 0;
    case WM_MOUSEMOVE:
      if (d->mouseDown && GetCapture() == h) SetPushed(h, d, Inside(h, l));
      return DefWindowProcW(h, msg, w, l);
    case WM_LBUTTONUP: {
      if (!d->mouseDown) return 0;
      bool click = Inside(h, l) && d->pushed;
      d->mouseDown = false;
      SetPushed(h, d, false);
      ReleaseCapture();
      if (click) NotifyClicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (d->mouseDown) {
        d->mouseDown = false;
        SetPushed(h, d, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (w == VK_SPACE && !d->mouseDown && !d->keyDown) {
        d->keyDown = true;
        SetPushed(h, d, true);
      }
      return 0;
    case WM_KEYUP:
      if (w == VK_SPACE && d->keyDown) {
        d->keyDown = false;
        SetPushed(h, d, false);
        NotifyClicked(h);
      }
      return 0;
    case WM_KILLFOCUS:
      if (d->keyDown) {
        d->keyDown = false;
        SetPushed(h, d, false);
      }
      return 0;
    case BM_CLICK:
      if (!(StyleOf(h) & WS_DISABLED)) NotifyClicked(h);
      return 0;
    case WM_PAINT: Paint(h, d); return 0;
    case WM_ERASEBKGND: return 1;  // the face covers it all
    default: return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace bp::user
