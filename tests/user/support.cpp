#include "tests/user/support.h"

#include <mutex>
#include <unordered_map>

namespace testwin {
namespace {

// Each window's handler, known from its creation parameter; windows live on several threads.
std::mutex g_lock;
std::unordered_map<HWND, Handler*> g_handlers;

Handler* HandlerOf(HWND h, UINT m, LPARAM l) {
  std::lock_guard<std::mutex> g(g_lock);
  if (m == WM_NCCREATE) g_handlers[h] = static_cast<Handler*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
  auto it = g_handlers.find(h);
  return it == g_handlers.end() ? nullptr : it->second;
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* handler = HandlerOf(h, m, l);
  if (handler && *handler) {
    bool handled = false;
    LRESULT r = (*handler)(h, m, w, l, &handled);
    if (handled) return r;
  }
  return DefWindowProcW(h, m, w, l);
}

// Linked as objects into every test of the window layer: they all run on the headless backend.
const bool g_headless = (bp::headless::Use(), true);

}  // namespace

HWND Create(Handler* handler, DWORD style, int x, int y, int w, int h, HWND parent, int id, DWORD exStyle) {
  static bool registered = [] {
    WNDCLASSEXW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"TestWnd";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(exStyle, u"TestWnd", u"", style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, handler);
}

void PaintSolid(HWND h, COLORREF c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
  EndPaint(h, &ps);
}

}  // namespace testwin
