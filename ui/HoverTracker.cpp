/*
 * Requests hover and leave notices once per pass over the control. The leave clears tracking so
 * the next move asks again, and both events repaint without erasing.
 */
#include "ui/HoverTracker.h"

void HoverTracker::OnMove(DWORD hoverMs) {
  if (tracking_) return;
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof(tme);
  tme.dwFlags = TME_HOVER | TME_LEAVE;
  tme.hwndTrack = control_->GetSafeHwnd();
  tme.dwHoverTime = hoverMs;
  tracking_ = _TrackMouseEvent(&tme);  // a failure asks again at the next move
}

void HoverTracker::OnHover() {
  hover_ = TRUE;
  control_->Invalidate(FALSE);
}

void HoverTracker::OnLeave() {
  hover_ = FALSE;
  tracking_ = FALSE;
  control_->Invalidate(FALSE);
}
