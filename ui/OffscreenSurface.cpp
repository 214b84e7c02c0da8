/*
 * Creates the memory DC and bitmap only for a positive size. ready_ then guards both the blit and
 * the reselection of the previous bitmap in the destructor, so a failed surface does nothing.
 */
#include "ui/OffscreenSurface.h"

OffscreenSurface::OffscreenSurface(CDC* target, int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) return;
  if (!dc_.CreateCompatibleDC(target) || !bitmap_.CreateCompatibleBitmap(target, width, height)) return;
  previous_ = dc_.SelectObject(&bitmap_);
  ready_ = true;
}

OffscreenSurface::~OffscreenSurface() {
  if (ready_) dc_.SelectObject(previous_);
}

void OffscreenSurface::ShowOn(CDC* target) {
  if (ready_) target->BitBlt(0, 0, width_, height_, &dc_, 0, 0, SRCCOPY);
}
