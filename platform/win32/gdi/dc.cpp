// A DC's state: saved-state stack, origins and text colour.
#include <utility>

#include "platform/win32/gdi/objects.h"

using namespace bp::gdi;

// Pushes a copy of the current state and returns the new stack depth, which is the level number
// RestoreDC accepts. Returns 0 for an unknown DC or when the push throws.
int SaveDC(HDC hdc) try {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
} catch (...) {
  return 0;
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || nSavedDC == 0) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // A positive level counts from the bottom and a negative one from the top. With depth 3, -1
  // gives level 3 and -3 gives level 1. Anything outside 1..depth fails.
  const int level = nSavedDC > 0 ? nSavedDC : depth + 1 + nSavedDC;
  if (level < 1 || level > depth) return FALSE;
  dc->state = std::move(dc->saved[static_cast<std::size_t>(level - 1)]);
  // The restored level and every level above it are dropped. Restoring level 2 of 3 leaves a depth
  // of 1.
  dc->saved.resize(static_cast<std::size_t>(level - 1));
  return TRUE;
}

namespace {
BOOL SetPoint(HDC hdc, POINT DcState::*which, int x, int y, LPPOINT old) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.*which;
  dc->state.*which = POINT{x, y};
  return TRUE;
}
}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &DcState::windowOrg, x, y, lppt); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &DcState::viewportOrg, x, y, lppt); }

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = LookupDC(hdc);
  // Only the low 24 bits are stored. The previous colour is returned.
  return dc ? std::exchange(dc->state.textColor, color & 0xFFFFFF) : CLR_INVALID;
}

// Nothing is stored. The call reports TRANSPARENT only for a known DC asked for TRANSPARENT, and 0
// for everything else.
int SetBkMode(HDC hdc, int mode) { return LookupDC(hdc) && mode == TRANSPARENT ? TRANSPARENT : 0; }
