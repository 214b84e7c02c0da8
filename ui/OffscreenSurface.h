// A bitmap of the given size compatible with `target`, selected into a memory DC of its own for
// the surface's life, so a control composes its face there and shows it in one blit. Whatever
// the memory DC held before is selected back when the surface goes. GUI thread only.
#pragma once
#include "platform/mfc/afxwin.h"

class OffscreenSurface {
 public:
  // Nothing is created for an empty size or when the DC or the bitmap cannot be made.
  OffscreenSurface(CDC* target, int width, int height);
  ~OffscreenSurface();
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;

  bool Ready() const { return ready_; }
  CDC* DC() { return &dc_; }
  // Copies the whole surface to (0, 0) of `target`.
  void ShowOn(CDC* target);

 private:
  CDC dc_;
  CBitmap bitmap_;
  CBitmap* previous_ = nullptr;
  int width_;
  int height_;
  bool ready_ = false;
};
