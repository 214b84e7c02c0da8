// The hover protocol of the skinned controls, over the flags the control itself keeps: the first
// move over the control asks the window system for WM_MOUSEHOVER and WM_MOUSELEAVE; the hover
// sets `hover`, the leave clears both flags (so the next move asks again); either repaints the
// control without erasing it. Made on the spot in each handler. GUI thread only.
#pragma once
#include "platform/mfc/afxwin.h"

class HoverTracker {
 public:
  HoverTracker(CWnd* control, BOOL& hover, BOOL& tracking) : control_(control), hover_(hover), tracking_(tracking) {}

  void OnMove(DWORD hoverMs);
  void OnHover();
  void OnLeave();

 private:
  CWnd* control_;
  BOOL& hover_;
  BOOL& tracking_;
};
