// The progress bar "msctls_progress32": a position kept within its range (default 0 to 100) that
// repaints itself whenever it changes. The program's bar paints its own face.
#include <algorithm>

#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/controls.h"

namespace bp::user {
namespace {

struct ProgressData : ControlData {
  int low = 0, high = 100, pos = 0;
  int Clamp(int p) const { return std::clamp(p, std::min(low, high), std::max(low, high)); }
};

LRESULT SetPos(HWND h, ProgressData* d, int pos) {
  int old = d->pos;
  d->pos = d->Clamp(pos);
  if (d->pos != old) InvalidateRect(h, nullptr, FALSE);
  return old;
}

LRESULT SetRange(HWND h, ProgressData* d, int low, int high) {
  LRESULT old = MAKELPARAM(d->low, d->high);
  d->low = low;
  d->high = high;
  d->pos = d->Clamp(d->pos);
  InvalidateRect(h, nullptr, FALSE);
  return old;
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ProgressData* d = ControlState<ProgressData>(h);
  if (!d) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case PBM_SETPOS: return SetPos(h, d, static_cast<int>(w));
    case PBM_GETPOS: return d->pos;
    case PBM_SETRANGE32: return SetRange(h, d, static_cast<int>(w), static_cast<int>(l));
    case PBM_GETRANGE:
      if (auto* r = reinterpret_cast<PBRANGE*>(l)) {
        r->iLow = d->low;
        r->iHigh = d->high;
      }
      return w ? d->low : d->high;
    default: return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace bp::user
