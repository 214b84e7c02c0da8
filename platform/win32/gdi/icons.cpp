// Icons: drawing with alpha, and their pixels for a real window's icon.
#include <algorithm>
#include <cstdlib>

#include "platform/win32/gdi/objects.h"

namespace bp::gdi {

const IconImage& IconObject::Nearest(int want) const {
  const IconImage* best = &images.front();
  for (const IconImage& im : images) {
    const int d = std::abs(im.width - want), bd = std::abs(best->width - want);
    if (d < bd || (d == bd && im.width > best->width)) best = &im;
  }
  return *best;
}

bool GetIconPixels(HICON icon, int size, int* width, int* height, std::vector<std::uint32_t>* argb) {
  auto o = LookupAs<IconObject>(icon);
  if (!o || !width || !height || !argb) return false;
  const IconImage& im = o->Nearest(size);
  *width = im.width;
  *height = im.height;
  *argb = im.argb;
  return true;
}

}  // namespace bp::gdi

using namespace bp::gdi;

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH, UINT) {
  DeviceContext* dc = LookupDC(hdc);
  auto icon = LookupAs<IconObject>(hIcon);
  if (!dc || !icon || cxWidth <= 0 || cyWidth <= 0) return FALSE;
  // On a scaled surface the image nearest the device size is drawn, so a larger one is used.
  const int dcx = dc->Device(cxWidth), dcy = dc->Device(cyWidth);
  const IconImage& im = icon->Nearest(dcx);
  const int sx0 = dc->SurfaceX(xLeft), sy0 = dc->SurfaceY(yTop);
  const RECT area = Clip(*dc, RECT{sx0, sy0, DeviceContext::Limit(1LL * sx0 + dcx), DeviceContext::Limit(1LL * sy0 + dcy)});
  Surface& s = dc->surface();
  for (int y = area.top; y < area.bottom; ++y) {
    const int iy = static_cast<int>(1LL * (y - sy0) * im.height / dcy);
    for (int x = area.left; x < area.right; ++x) {
      const int ix = static_cast<int>(1LL * (x - sx0) * im.width / dcx);
      const std::uint32_t p = im.argb[static_cast<std::size_t>(iy) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(ix)];
      Blend(s, x, y, p & 0xFFFFFF, p >> 24);
    }
  }
  return TRUE;
}

