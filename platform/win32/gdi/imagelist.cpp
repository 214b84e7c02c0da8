/*
 * Keeps each image list as one strip surface of equal cells side by side, registered in the handle
 * table. ImageList_AddMasked builds a wider strip from the old cells plus the new ones, turning
 * the mask colour into alpha 0 and every other pixel into alpha 255. ImageList_Draw hands DrawArgb
 * a pointer to one cell, with the strip's width as its row stride.
 */
#include "platform/win32/gdi/imagelist.h"

#include <algorithm>

#include "platform/win32/gdi/objects.h"

using namespace bp::gdi;

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) try {
  if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
  auto l = std::make_shared<_IMAGELIST>();
  l->cx = cx;
  l->cy = cy;
  return static_cast<HIMAGELIST>(Register(std::move(l)));
} catch (...) {
  return nullptr;
}

BOOL ImageList_Destroy(HIMAGELIST himl) { return LookupAs<_IMAGELIST>(himl) && Unregister(himl) ? TRUE : FALSE; }

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) try {
  auto l = LookupAs<_IMAGELIST>(himl);
  Surface* src = GetBitmapSurface(hbmImage);
  if (!l || !src) return -1;
  // A 50-pixel strip with cx 16 gives 3 cells; the last 2 columns are dropped.
  const int cells = src->width / l->cx;
  if (cells <= 0) return -1;
  const int first = l->count;
  const std::uint32_t key = ToPixel(crMask);
  Surface grown;  // all transparent, as rows below a short strip stay
  grown.Resize((first + cells) * l->cx, l->cy);
  for (int y = 0; y < l->cy; ++y) {
    std::copy_n(l->cells.Row(y), first * l->cx, grown.Row(y));
    for (int x = 0; y < src->height && x < cells * l->cx; ++x) {
      const std::uint32_t p = src->Row(y)[x] & 0xFFFFFF;
      grown.Row(y)[first * l->cx + x] = p == key ? 0 : p | 0xFF000000;
    }
  }
  // The list changes only once the new strip is built, so a failed allocation leaves it as it was.
  l->cells = std::move(grown);
  l->count += cells;
  return first;
} catch (...) {
  return -1;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  auto l = LookupAs<_IMAGELIST>(himl);
  return l ? l->count : 0;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
  auto l = LookupAs<_IMAGELIST>(himl);
  if (!l || !info || i < 0 || i >= l->count) return FALSE;
  info->rcImage = RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy};
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT) {
  auto l = LookupAs<_IMAGELIST>(himl);
  DeviceContext* dc = LookupDC(hdcDst);
  if (!l || !dc || i < 0 || i >= l->count) return FALSE;
  DrawArgb(*dc, x, y, l->cx, l->cy, l->cells.Row(0) + i * l->cx, l->cells.width, l->cx, l->cy);
  return TRUE;
}
