#include "platform/win32/gdi/imagelist.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/win32/gdi/draw.h"
#include "platform/win32/gdi/objects.h"

// Cells live side by side in one pixel buffer.
struct _IMAGELIST {
  int cx = 0, cy = 0;
  int count = 0;
  bp::gdi::Surface cells;  // count * cx wide, cy high
};

namespace {
using namespace bp::gdi;

// A transparent pixel: colours use only the low 24 bits.
constexpr std::uint32_t kClear = 0xFF000000;

std::mutex& ListsMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_set<_IMAGELIST*>& Lists() {
  static auto* s = new std::unordered_set<_IMAGELIST*>;
  return *s;
}
_IMAGELIST* Find(HIMAGELIST h) {
  std::lock_guard lock(ListsMutex());
  return Lists().count(h) ? h : nullptr;
}
}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
  try {
    auto l = std::make_unique<_IMAGELIST>();
    l->cx = cx;
    l->cy = cy;
    std::lock_guard lock(ListsMutex());
    Lists().insert(l.get());
    return l.release();
  } catch (...) {
    return nullptr;
  }
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  {
    std::lock_guard lock(ListsMutex());
    if (!Lists().erase(himl)) return FALSE;
  }
  delete himl;
  return TRUE;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  _IMAGELIST* l = Find(himl);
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
  _IMAGELIST* l = Find(himl);
  return l ? l->count : 0;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
  _IMAGELIST* l = Find(himl);
  if (!l || !info || i < 0 || i >= l->count) return FALSE;
  info->rcImage = RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy};
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT) {
  _IMAGELIST* l = Find(himl);
  DeviceContext* dc = LookupDC(hdcDst);
  if (!l || !dc || !dc->surface() || i < 0 || i >= l->count) return FALSE;
  // On a scaled DC each image pixel covers k x k device pixels.
  const int k = dc->scale();
  const int sx0 = dc->SurfaceX(x), sy0 = dc->SurfaceY(y);
  const RECT area = Clip(*dc, RECT{sx0, sy0, DeviceContext::Limit(1LL * sx0 + dc->Device(l->cx)),
                                   DeviceContext::Limit(1LL * sy0 + dc->Device(l->cy))});
  Surface& s = *dc->surface();
  for (int yy = area.top; yy < area.bottom; ++yy) {
    const std::uint32_t* img = l->cells.Row((yy - sy0) / k) + i * l->cx;
    for (int xx = area.left; xx < area.right; ++xx) {
      const std::uint32_t p = img[(xx - sx0) / k];
      if (p != kClear) s.Row(yy)[xx] = p;
    }
  }
  return TRUE;
}
