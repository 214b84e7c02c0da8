// Pixels and blits. Every write goes through Transfer's or Clip's clipping against the DC's
// writable rectangle.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win32/gdi/objects.h"

namespace bp::gdi {

void Blend(Surface& s, int x, int y, std::uint32_t color, unsigned alpha) {
  std::uint32_t& d = s.Row(y)[x];
  if (alpha >= 255) {
    d = color;
    return;
  }
  if (alpha == 0) return;
  auto mix = [&](int shift) {
    const unsigned a = (color >> shift) & 0xFF, b = (d >> shift) & 0xFF;
    return ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
  };
  d = mix(16) | mix(8) | mix(0);
}

namespace {

// Copies (sx, sy, sw, sh) of src to (x, y, w, h) of dst in logical units, stretching by nearest
// pixel; pixels equal to `key` are not copied. Sizes are not negative. Each side's logical units
// become its own device pixels, so a 1x bitmap shown on a scaled surface is enlarged by nearest
// pixel.
void Transfer(DeviceContext* dst, int x, int y, int w, int h, DeviceContext* src, int sx, int sy, int sw, int sh,
              std::optional<std::uint32_t> key) {
  Surface* ds = &dst->surface();
  Surface* ss = &src->surface();
  for (int* v : {&x, &y, &w, &h, &sx, &sy, &sw, &sh}) *v = DeviceContext::Limit(*v);
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return;
  w = dst->Device(w), h = dst->Device(h), sw = src->Device(sw), sh = src->Device(sh);

  const int dx0 = dst->SurfaceX(x), dy0 = dst->SurfaceY(y);
  const int sx0 = src->SurfaceX(sx), sy0 = src->SurfaceY(sy);
  const RECT area = Clip(*dst, RECT{dx0, dy0, DeviceContext::Limit(1LL * dx0 + w), DeviceContext::Limit(1LL * dy0 + h)});
  if (IsEmpty(area)) return;

  // One to one without a key, the common case: straight row copies of what the source holds.
  if (w == sw && h == sh && !key) {
    const RECT inSource = Intersect(area, RECT{DeviceContext::Limit(1LL * dx0 - sx0), DeviceContext::Limit(1LL * dy0 - sy0),
                                               DeviceContext::Limit(1LL * dx0 - sx0 + ss->width),
                                               DeviceContext::Limit(1LL * dy0 - sy0 + ss->height)});
    for (int y2 = inSource.top; y2 < inSource.bottom; ++y2) {
      const std::uint32_t* srow = ss->Row(y2 - dy0 + sy0) + (inSource.left - dx0 + sx0);
      std::uint32_t* drow = ds->Row(y2) + inSource.left;
      for (int i = 0, n = inSource.right - inSource.left; i < n; ++i) drow[i] = srow[i] & 0xFFFFFF;
    }
    return;
  }

  // Source column and row for each destination column and row; -1 lies outside the source.
  auto map = [](int count, int from, int to, int srcCount, int srcOrigin, int srcLimit, int destOrigin) {
    std::vector<int> m(static_cast<std::size_t>(to - from));
    for (int d = from; d < to; ++d) {
      const long long i = d - destOrigin;
      const long long s = srcOrigin + (i * 2 * srcCount + srcCount) / (2LL * count);
      m[static_cast<std::size_t>(d - from)] = (s < 0 || s >= srcLimit) ? -1 : static_cast<int>(s);
    }
    return m;
  };
  const std::vector<int> cols = map(w, area.left, area.right, sw, sx0, ss->width, dx0);
  const std::vector<int> rows = map(h, area.top, area.bottom, sh, sy0, ss->height, dy0);

  for (int y2 = area.top; y2 < area.bottom; ++y2) {
    const int sr = rows[static_cast<std::size_t>(y2 - area.top)];
    if (sr < 0) continue;
    const std::uint32_t* srow = ss->Row(sr);
    std::uint32_t* drow = ds->Row(y2);
    for (int x2 = area.left; x2 < area.right; ++x2) {
      const int sc = cols[static_cast<std::size_t>(x2 - area.left)];
      if (sc < 0) continue;
      const std::uint32_t p = srow[sc] & 0xFFFFFF;
      if (key && p == *key) continue;
      drow[x2] = p;
    }
  }
}

// The blits' common checks: both DCs known, no negative size.
BOOL Blit(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int sx, int sy, int sw, int sh,
          std::optional<std::uint32_t> key) try {
  DeviceContext* dst = LookupDC(hdcDest);
  DeviceContext* src = LookupDC(hdcSrc);
  if (!dst || !src || w < 0 || h < 0 || sw < 0 || sh < 0) return FALSE;
  Transfer(dst, x, y, w, h, src, sx, sy, sw, sh, key);
  return TRUE;
} catch (...) {
  return FALSE;
}

}  // namespace
}  // namespace bp::gdi

using namespace bp::gdi;

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return rop == SRCCOPY ? Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, std::nullopt) : FALSE;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  return rop == SRCCOPY ? Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, std::nullopt) : FALSE;
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc,
              ToPixel(crTransparent));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  const int sx = dc->SurfaceX(x), sy = dc->SurfaceY(y);
  if (IsEmpty(Clip(*dc, RECT{sx, sy, sx + 1, sy + 1}))) return CLR_INVALID;
  return ToColorRef(dc->surface().Row(sy)[sx]);
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DeviceContext* dc = LookupDC(hDC);
  auto brush = LookupAs<BrushObject>(hbr);
  if (!dc || !lprc || !brush) return 0;
  const RECT area = Clip(*dc, RECT{dc->SurfaceX(lprc->left), dc->SurfaceY(lprc->top), dc->SurfaceX(lprc->right),
                                   dc->SurfaceY(lprc->bottom)});
  Surface* s = &dc->surface();
  for (int y = area.top; y < area.bottom; ++y) std::fill(s->Row(y) + area.left, s->Row(y) + area.right, ToPixel(brush->color));
  return 1;
}
