// The dialog manager: dialogs built from templates, the default dialog procedure, the keyboard
// defaults (Enter, Esc, Tab, Space through the focused button) and the modal loop.
#include <algorithm>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/resources.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/user/controls.h"
#include "platform/win32/user/dialog_template.h"

using namespace bp::user;

namespace {

// What a dialog keeps beside its window. A dialog window not made from a template has the
// defaults: no dialog procedure, no font of its own, IDOK as the default button.
struct DialogData : ControlData {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  bool ownsFont = false;
  int defId = IDOK;
  HWND lastFocus = nullptr;
};
DialogData* Data(HWND dlg) { return ControlState<DialogData>(dlg); }

// Dialog base units of a font: the average width of the Latin letters and the cell height.
SIZE BaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE ext{};
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, kLetters, 52, &ext);
  SelectObject(dc, old);
  DeleteDC(dc);
  SIZE s{(ext.cx / 26 + 1) / 2, tm.tmHeight};
  if (s.cx <= 0) s.cx = 8;
  if (s.cy <= 0) s.cy = 16;
  return s;
}

bool ReturnsDirectly(UINT msg) { return msg == WM_INITDIALOG || msg == WM_QUERYDRAGICON; }

bool IsPushButton(HWND h) {
  LRESULT code = SendMessageW(h, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void Command(HWND dlg, int id, HWND ctl) {
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

// The next (or previous) shown, enabled tab stop after `control`, wrapping around; the first
// one for a control that is none.
HWND NextTabStop(HWND dialog, HWND control, bool previous) {
  std::vector<HWND> stops;
  {
    Guard g(Lock());
    Window* w = Find(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children) {
      Window* cw = Find(c);
      if (cw && (cw->style & WS_TABSTOP) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) stops.push_back(c);
    }
  }
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  if (previous) return it == stops.begin() ? stops.back() : *(it - 1);
  return it + 1 == stops.end() ? stops.front() : *(it + 1);
}

HWND FirstTabStop(HWND dlg) { return NextTabStop(dlg, nullptr, false); }

HWND CreateFromTemplate(HINSTANCE instance, std::string_view text, HWND parent, DLGPROC proc, LPARAM initParam) {
  RegisterBuiltinClasses();
  DialogTemplate t;
  std::string error;
  if (!ParseDialogTemplate(text, &t, &error)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The dialog font: from the template when it asks for one, else the default GUI font.
  HFONT font = nullptr;
  bool ownsFont = false;
  if ((t.style & DS_SETFONT) && !t.fontFace.empty()) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    std::size_t n = std::min<std::size_t>(t.fontFace.size(), 31);
    std::copy_n(t.fontFace.data(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    font = CreateFontIndirectW(&lf);
    ownsFont = font != nullptr;
  }
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SIZE base = BaseUnits(font);
  auto px = [&](int v) { return MulDiv(v, base.cx, 4); };
  auto py = [&](int v) { return MulDiv(v, base.cy, 8); };

  // The program's dialog is a top-level window of its own: its position is on the screen.
  HWND dlg = CreateWindowExW(t.exStyle, WC_DIALOG, t.caption.c_str(), t.style & ~WS_VISIBLE, px(t.x), py(t.y),
                             px(t.cx), py(t.cy), parent, nullptr, instance, nullptr);
  if (!dlg) {
    if (ownsFont) DeleteObject(font);
    return nullptr;
  }
  DialogData* d = Data(dlg);
  d->font = font;
  d->ownsFont = ownsFont;
  d->proc = proc;
  // The default button is the first control that says it is one.
  int defId = 0;
  for (auto& item : t.items) {
    HWND c = CreateWindowExW(0, item.className.c_str(), item.text.c_str(),
                             item.style | WS_CHILD, px(item.x), py(item.y), px(item.cx), py(item.cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (!c) {
      DestroyWindow(dlg);
      return nullptr;
    }
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!defId && (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) defId = item.id;
  }
  if (defId) d->defId = defId;
  HWND first = FirstTabStop(dlg);
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && IsWindow(dlg)) {
    if (HWND f = FirstTabStop(dlg)) SetFocus(f);
  }
  if (!IsWindow(dlg)) return nullptr;
  if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName)) return nullptr;
  auto data = bp::res::Find(RT_DIALOG, static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)));
  if (data.empty()) {
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return nullptr;
  }
  return CreateFromTemplate(instance, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), parent,
                            proc, initParam);
}

// The dialog procedure's answer stands where it handled the message; its result for the others
// is always 0 here, as the program's dialog procedure sets none.
LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogData* d = Data(dlg);
  if (!d) return 0;
  if (d->proc) {
    if (INT_PTR r = d->proc(dlg, msg, wParam, lParam)) return ReturnsDirectly(msg) ? r : 0;
    if (!(d = Data(dlg))) return 0;  // the procedure destroyed the dialog
  }
  switch (msg) {
    case WM_CLOSE: Command(dlg, IDCANCEL, GetDlgItem(dlg, IDCANCEL)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETFOCUS: {
      HWND last = d->lastFocus;
      if (!last || !IsChild(dlg, last) || !IsWindowVisible(last) || !IsWindowEnabled(last)) last = FirstTabStop(dlg);
      // With no control that can take it, the dialog keeps the focus itself.
      if (last) SetFocus(last);
      return 0;
    }
    case WM_NCDESTROY:
      if (d->ownsFont) DeleteObject(d->font);
      d->font = nullptr;
      d->ownsFont = false;
      return DefWindowProcW(dlg, msg, wParam, lParam);
    default: return DefWindowProcW(dlg, msg, wParam, lParam);
  }
}

HWND GetDlgItem(HWND dialog, int id) {
  Guard g(Lock());
  Window* w = Find(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && cw->id == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

BOOL IsDialogMessageW(HWND dlg, LPMSG msg) {
  if (!msg || !dlg) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  DialogData* d = Data(dlg);
  if (!d) return FALSE;
  if (focus && IsChild(dlg, focus)) d->lastFocus = focus;
  if (msg->message == WM_KEYDOWN) {
    UINT key = static_cast<UINT>(msg->wParam);
    if (key == VK_RETURN) {
      HWND ctl = nullptr;
      int id;
      if (focus && IsChild(dlg, focus) && IsPushButton(focus)) {
        ctl = focus;
        id = GetDlgCtrlID(focus);
      } else {
        id = d->defId;
        ctl = GetDlgItem(dlg, id);
      }
      // A hidden or disabled default button cannot be pressed from the keyboard either: the
      // report dialog hides its send button while a report goes out.
      if (ctl && (!IsWindowVisible(ctl) || !IsWindowEnabled(ctl))) return TRUE;
      Command(dlg, id, ctl);
      return TRUE;
    }
    if (key == VK_ESCAPE) {
      HWND ctl = GetDlgItem(dlg, IDCANCEL);
      if (ctl && !IsWindowEnabled(ctl)) return TRUE;
      Command(dlg, IDCANCEL, ctl);
      return TRUE;
    }
    if (key == VK_TAB) {
      if (HWND next = NextTabStop(dlg, focus, GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
      return TRUE;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
