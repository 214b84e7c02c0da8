// Icons and other images with alpha: drawing them, and an icon's pixels for a real window's icon.
#include <algorithm>
#include <cstdlib>

#include "platform/win32/gdi/objects.h"

namespace bp::gdi {

// Picks the width closest to `want`, the wider on a tie: widths 16 and 32 with want 24 are both 8
// away, so 32 wins. Heights are not compared.
const IconImage& IconObject::Nearest(int want) const {
  const IconImage* best = &images.front();
  for (const IconImage& im : images) {
    const int d = std::abs(im.width - want), bd = std::abs(best->width - want);
    if (d < bd || (d == bd && im.width > best->width)) best = &im;
  }
  return *best;
}

// False, writing nothing, when the handle is no icon or an out pointer is null.
bool GetIconPixels(HICON icon, int size, int* width, int* height, std::vector<std::uint32_t>* argb) {
  auto o = LookupAs<IconObject>(icon);
  if (!o || !width || !height || !argb) return false;
  const IconImage& im = o->Nearest(size);
  *width = im.width;
  *height = im.height;
  *argb = im.argb;
  return true;
}

// Maps each clipped device pixel back to the source by integer scaling: height 16 drawn 32 device
// pixels high reads source row 10 * 16 / 32 = 5 for device row 10. A size of 0 or less clips to an
// empty area, so no division runs.
void DrawArgb(DeviceContext& dc, int x, int y, int cx, int cy, const std::uint32_t* pixels, int stride, int width,
              int height) {
  const int dcx = dc.Device(cx), dcy = dc.Device(cy);
  const int sx0 = dc.SurfaceX(x), sy0 = dc.SurfaceY(y);
  const RECT area = Clip(dc, RECT{sx0, sy0, DeviceContext::Limit(1LL * sx0 + dcx), DeviceContext::Limit(1LL * sy0 + dcy)});
  Surface& s = dc.surface();
  for (int yy = area.top; yy < area.bottom; ++yy) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(1LL * (yy - sy0) * height / dcy) * static_cast<std::size_t>(stride);
    for (int xx = area.left; xx < area.right; ++xx) {
      const std::uint32_t p = row[1LL * (xx - sx0) * width / dcx];
      Blend(s, xx, yy, p & 0xFFFFFF, p >> 24);
    }
  }
}

}  // namespace bp::gdi

using namespace bp::gdi;

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH, UINT) {
  DeviceContext* dc = LookupDC(hdc);
  auto icon = LookupAs<IconObject>(hIcon);
  if (!dc || !icon || cxWidth <= 0 || cyWidth <= 0) return FALSE;
  // On a scaled surface the image nearest the device size is drawn, so a larger one is used.
  const IconImage& im = icon->Nearest(dc->Device(cxWidth));
  // Icon rows are packed, so the stride is the width.
  DrawArgb(*dc, xLeft, yTop, cxWidth, cyWidth, im.argb.data(), im.width, im.width, im.height);
  return TRUE;
}
