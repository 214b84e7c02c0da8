// Inside the GDI: the objects behind the handles, the handle table, the DC's state and the pixel
// writers.
// Not for program code.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"

namespace bp::gdi {

struct FontFace;  // fonts.h

// One polymorphic base: a handle's kind is its dynamic type.
struct Object {
  virtual ~Object() = default;
  bool stock = false;  // never deleted
};

struct BitmapObject final : Object {
  Surface surface;
};

struct BrushObject final : Object {
  COLORREF color = 0;
};

struct FontObject final : Object {
  LOGFONTW log;
  std::shared_ptr<const FontFace> face;  // resolved at creation, never null
};

// A region as bands of equal height, top to bottom; each band holds sorted, disjoint,
// non-touching x spans. Adjacent bands with equal spans are merged, so equal regions compare equal.
struct Band {
  int top = 0, bottom = 0;
  std::vector<std::pair<int, int>> spans;  // [left, right)
};
struct RegionObject final : Object {
  std::vector<Band> bands;
};

struct IconImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, straight alpha
};
struct IconObject final : Object {
  std::vector<IconImage> images;  // never empty
  const IconImage& Nearest(int want) const;
};

// Handle table. Handles are the objects' addresses; lookups of unknown handles give null.
void* Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(const void* handle);
template <class T>
std::shared_ptr<T> LookupAs(const void* handle) {
  return std::dynamic_pointer_cast<T>(Lookup(handle));
}
bool Unregister(const void* handle);  // false for unknown and stock handles

struct DcState {
  POINT windowOrg, viewportOrg;
  std::shared_ptr<BitmapObject> bitmap;  // memory DCs only
  std::shared_ptr<FontObject> font;
  COLORREF textColor = RGB(0, 0, 0);
};

// DCs live in the handle table too.
struct DeviceContext final : Object {
  Surface* target = nullptr;  // window DCs; null for a memory DC
  POINT origin;               // window DCs: surface position of device (0, 0), logical units
  RECT clip;                  // window DCs: surface coordinates, logical units
  DcState state;
  std::vector<DcState> saved;

  bool memory() const { return !target; }
  Surface& surface() const { return target ? *target : state.bitmap->surface; }
  // Surface pixels that may be written: the clip rectangle within the surface's bounds.
  RECT writable() const;
  // Device pixels per logical unit: the surface's scale.
  int scale() const { return surface().scale; }
  // Logical point to surface (device) point, held within +-2^30 so that sizes added later cannot
  // overflow.
  int SurfaceX(long long x) const { return Limit((x - state.windowOrg.x + state.viewportOrg.x + origin.x) * scale()); }
  int SurfaceY(long long y) const { return Limit((y - state.windowOrg.y + state.viewportOrg.y + origin.y) * scale()); }
  // A logical length in device pixels.
  int Device(long long n) const { return Limit(n * scale()); }
  static int Limit(long long v) { return static_cast<int>(std::clamp(v, -(1LL << 30), 1LL << 30)); }
};
DeviceContext* LookupDC(HDC hdc);

// Stock objects, made on first use.
std::shared_ptr<FontObject> StockFont(int which);

inline std::uint32_t ToPixel(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ToColorRef(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

RECT Intersect(const RECT& a, const RECT& b);
inline bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The pixel writers shared by blits, icons and text.
// A surface rectangle cut to what the DC may write.
inline RECT Clip(const DeviceContext& dc, const RECT& surfaceRect) { return Intersect(surfaceRect, dc.writable()); }
// Mixes `color` into pixel (x, y) by alpha 0..255; the caller has clipped.
void Blend(Surface& s, int x, int y, std::uint32_t color, unsigned alpha);
// Draws a width x height image of 0xAARRGGBB pixels (straight alpha, rows `stride` apart) at
// logical (x, y), scaled by nearest pixel to cx x cy logical units, blending by its alpha.
void DrawArgb(DeviceContext& dc, int x, int y, int cx, int cy, const std::uint32_t* pixels, int stride, int width,
              int height);

}  // namespace bp::gdi

// Image lists live in the same handle table.
struct _IMAGELIST final : bp::gdi::Object {
  int cx = 0, cy = 0;
  int count = 0;
  bp::gdi::Surface cells;  // count * cx wide, cy high, 0xAARRGGBB: alpha 255 or 0 (transparent)
};
