#include "platform/win32/gdi/imagelist.h"

#include <algorithm>

#include "platform/win32/gdi/objects.h"

namespace {
using namespace bp::gdi;

// A transparent pixel: colours use only the low 24 bits.
constexpr std::uint32_t kClear = 0xFF000000;
}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
  try {
    auto l = std::make_shared<_IMAGELIST>();
    l->cx = cx;
    l->cy = cy;
    return static_cast<HIMAGELIST>(Register(std::move(l)));
  } catch (...) {
    return nullptr;
  }
}

BOOL ImageList_Destroy(HIMAGELIST himl) { return LookupAs<_IMAGELIST>(himl) && Unregister(himl) ? TRUE : FALSE; }

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  auto l = LookupAs<_IMAGELIST>(himl);
  Surface* src = GetBitmapSurface(hbmImage);
  if (!l || !src) return -1;
  const int cells = src->width / l->cx;
  if (cells <= 0) return -1;
  try {
    const int first = l->count;
    const std::uint32_t key = ToPixel(crMask);
    Surface grown;
    grown.Resize((first + cells) * l->cx, l->cy);
    for (int y = 0; y < l->cy; ++y) {
      std::copy_n(l->cells.Row(y), first * l->cx, grown.Row(y));
      for (int x = 0; x < cells * l->cx; ++x) {
        // Rows below a short strip stay transparent.
        const std::uint32_t p = y < src->height ? (src->Row(y)[x] & 0xFFFFFF) : kClear;
        grown.Row(y)[first * l->cx + x] = p == key ? kClear : p;
      }
    }
    l->cells = std::move(grown);
    l->count += cells;
    return first;
  } catch (...) {
    return -1;
  }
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
  // On a scaled DC each image pixel covers k x k device pixels.
  const int k = dc->scale();
  const int sx0 = dc->SurfaceX(x), sy0 = dc->SurfaceY(y);
  const RECT area = Clip(*dc, RECT{sx0, sy0, DeviceContext::Limit(1LL * sx0 + dc->Device(l->cx)),
                                   DeviceContext::Limit(1LL * sy0 + dc->Device(l->cy))});
  Surface& s = dc->surface();
  for (int yy = area.top; yy < area.bottom; ++yy) {
    const std::uint32_t* img = l->cells.Row((yy - sy0) / k) + i * l->cx;
    for (int xx = area.left; xx < area.right; ++xx) {
      const std::uint32_t p = img[(xx - sx0) / k];
      if (p != kClear) s.Row(yy)[xx] = p;
    }
  }
  return TRUE;
}
