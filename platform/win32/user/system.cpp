// Cursors, system metrics and parameters, rectangle helpers.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/win32/user/backend.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/state.h"

namespace bp::user {
namespace {
// System cursors are fixed tokens; a backend maps them to real ones through CurrentCursorId.
struct CursorToken {
  int id;
};
CursorToken g_cursors[] = {{32512}, {32642}, {32643}, {32644}, {32645}, {32649}};
}  // namespace

int CurrentCursorId() {
  Guard g(Lock());
  for (auto& c : g_cursors)
    if (reinterpret_cast<HCURSOR>(&c) == Input().cursor) return c.id;
  return 0;
}

}  // namespace bp::user

using namespace bp::user;

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;  // the program has no cursor resources
  int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  for (auto& c : g_cursors)
    if (c.id == id) return reinterpret_cast<HCURSOR>(&c);
  return nullptr;
}

// A backend takes the new cursor up when it next reads its events.
HCURSOR SetCursor(HCURSOR cursor) {
  Guard g(Lock());
  return std::exchange(Input().cursor, cursor);
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CMONITORS: return GetBackend()->HasScreen() ? 1 : 0;
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID data, UINT) {
  if (!data || action != SPI_GETWORKAREA) return FALSE;
  *static_cast<RECT*>(data) = GetBackend()->WorkArea();
  return TRUE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  RegisterBuiltinClasses();
  return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Halves round away from zero.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long p = 1LL * number * numerator, d = std::llabs(denominator);
  const long long q = (std::llabs(p) + d / 2) / d;
  return static_cast<int>((p < 0) != (denominator < 0) ? -q : q);
}
