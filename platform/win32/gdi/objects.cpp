// The handle table, stock objects and the calls that work on any kind of object.
#include "platform/win32/gdi/objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/win32/gdi/fonts.h"

namespace bp::gdi {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<const void*, std::shared_ptr<Object>> objects;
  std::unordered_map<const void*, std::unique_ptr<DeviceContext>> dcs;
};
// Never destroyed: static destructors elsewhere may still delete objects at exit.
Table& table() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

void Surface::Resize(int w, int h) {
  width = std::max(0, w);
  height = std::max(0, h);
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void Surface::ResizeLogical(int w, int h) {
  const long long k = scale > 1 ? scale : 1;
  auto device = [&](int n) { return static_cast<int>(std::min<long long>(std::max(0, n) * k, 1LL << 30)); };
  Resize(device(w), device(h));
}

void* Register(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  void* handle = object.get();
  std::lock_guard lock(table().mutex);
  table().objects[handle] = std::move(object);
  return handle;
}

std::shared_ptr<Object> Lookup(const void* handle) {
  if (!handle) return nullptr;
  std::lock_guard lock(table().mutex);
  auto it = table().objects.find(handle);
  return it == table().objects.end() ? nullptr : it->second;
}

bool Unregister(const void* handle) {
  std::shared_ptr<Object> doomed;  // released outside the lock
  std::lock_guard lock(table().mutex);
  auto it = table().objects.find(handle);
  if (it == table().objects.end() || it->second->stock) return false;
  doomed = std::move(it->second);
  table().objects.erase(it);
  return true;
}

DeviceContext* LookupDC(HDC hdc) {
  if (!hdc) return nullptr;
  std::lock_guard lock(table().mutex);
  auto it = table().dcs.find(hdc);
  return it == table().dcs.end() ? nullptr : it->second.get();
}

namespace {
HDC AddDC(std::unique_ptr<DeviceContext> dc) {
  HDC h = reinterpret_cast<HDC>(dc.get());
  std::lock_guard lock(table().mutex);
  table().dcs[h] = std::move(dc);
  return h;
}
bool RemoveDC(HDC hdc, bool memory) {
  std::unique_ptr<DeviceContext> doomed;
  std::lock_guard lock(table().mutex);
  auto it = table().dcs.find(hdc);
  if (it == table().dcs.end() || it->second->memory != memory) return false;
  doomed = std::move(it->second);
  table().dcs.erase(it);
  return true;
}

template <class T>
std::shared_ptr<T> MakeStock(std::shared_ptr<T> o) {
  o->stock = true;
  Register(o);
  return o;
}

// 1 x 1, selected into new memory DCs.
std::shared_ptr<BitmapObject> StockBitmap() {
  static const std::shared_ptr<BitmapObject> stock = [] {
    auto b = std::make_shared<BitmapObject>();
    b->surface.Resize(1, 1);
    return MakeStock(b);
  }();
  return stock;
}

std::shared_ptr<FontObject> MakeFont(const LOGFONTW& log) {
  auto f = std::make_shared<FontObject>();
  f->log = log;
  f->face = ResolveFace(log);
  return f;
}

void SetFace(LOGFONTW* lf, const char16_t* face) {
  std::size_t i = 0;
  for (; face[i] && i + 1 < LF_FACESIZE; ++i) lf->lfFaceName[i] = face[i];
  lf->lfFaceName[i] = 0;
}
}  // namespace

std::shared_ptr<FontObject> StockFont(int which) {
  // The system font is bold 16-pixel cells; the GUI font is 8-point "MS Shell Dlg" at 96 dpi.
  static const std::shared_ptr<FontObject> system = [] {
    LOGFONTW lf;
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    SetFace(&lf, u"System");
    return MakeStock(MakeFont(lf));
  }();
  static const std::shared_ptr<FontObject> gui = [] {
    LOGFONTW lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    SetFace(&lf, u"MS Shell Dlg");
    return MakeStock(MakeFont(lf));
  }();
  switch (which) {
    case SYSTEM_FONT: return system;
    case DEFAULT_GUI_FONT: return gui;
    default: return nullptr;
  }
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsEmpty(r)) r = {};
  return r;
}

RECT DeviceContext::writable() const {
  const Surface* s = surface();
  if (!s) return {};
  // The shared 1 x 1 bitmap of a memory DC without its own is never drawn into: DCs on different
  // threads would race on it.
  if (memory && state.bitmap->stock) return {};
  RECT bounds{0, 0, s->width, s->height};
  if (memory) return bounds;
  const int k = scale();
  return Intersect(RECT{Limit(1LL * clip.left * k), Limit(1LL * clip.top * k), Limit(1LL * clip.right * k), Limit(1LL * clip.bottom * k)},
                   bounds);
}

HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip) {
  if (!surface) return nullptr;
  try {
    auto dc = std::make_unique<DeviceContext>();
    dc->target = surface;
    dc->origin = origin;
    dc->clip = clip;
    dc->state.font = StockFont(SYSTEM_FONT);
    return AddDC(std::move(dc));
  } catch (...) {
    return nullptr;
  }
}

void DestroySurfaceDC(HDC dc) { RemoveDC(dc, false); }

Surface* GetBitmapSurface(HBITMAP bitmap) {
  auto b = LookupAs<BitmapObject>(bitmap, Kind::Bitmap);
  return b ? &b->surface : nullptr;
}

}  // namespace bp::gdi

using namespace bp::gdi;

HDC CreateCompatibleDC(HDC) {
  try {
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = true;
    dc->state.bitmap = StockBitmap();
    dc->state.font = StockFont(SYSTEM_FONT);
    return AddDC(std::move(dc));
  } catch (...) {
    return nullptr;
  }
}

BOOL DeleteDC(HDC hdc) { return RemoveDC(hdc, true) ? TRUE : FALSE; }

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  // A bitmap made for a scaled DC has that DC's device pixels, so what is composed in it and then
  // shown keeps the device resolution.
  const DeviceContext* dc = LookupDC(hdc);
  const int k = dc ? dc->scale() : 1;
  // Larger than any screen: refuse rather than try to allocate gigabytes.
  constexpr int kMax = 16384;
  if (cx < 0 || cy < 0 || cx > kMax || cy > kMax) return nullptr;
  const long long dw = 1LL * cx * k, dh = 1LL * cy * k;
  if (dw > kMax || dh > kMax || dw * dh > (1LL << 26)) return nullptr;
  try {
    auto b = std::make_shared<BitmapObject>();
    b->surface.scale = cx == 0 || cy == 0 ? 1 : k;
    b->surface.Resize(cx == 0 || cy == 0 ? 1 : static_cast<int>(dw), cx == 0 || cy == 0 ? 1 : static_cast<int>(dh));
    return static_cast<HBITMAP>(Register(std::move(b)));
  } catch (...) {
    return nullptr;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext* dc = LookupDC(hdc);
  auto o = Lookup(h);
  if (!dc || !o) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (o->kind) {
    case Kind::Bitmap:
      if (!dc->memory) return nullptr;
      previous = dc->state.bitmap.get();
      dc->state.bitmap = std::static_pointer_cast<BitmapObject>(o);
      break;
    case Kind::Font:
      previous = dc->state.font.get();
      dc->state.font = std::static_pointer_cast<FontObject>(o);
      break;
    default: return nullptr;  // brushes, regions and icons are not selectable: FillRect names its brush
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ h) {
  auto o = Lookup(h);
  if (!o || o->kind == Kind::Icon) return FALSE;
  if (o->stock) return TRUE;
  return Unregister(h) ? TRUE : FALSE;
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
  auto o = Lookup(h);
  if (!o) return 0;
  auto copy = [&](const void* src, int size) {
    if (!pv) return size;
    if (c < size) return 0;
    std::memcpy(pv, src, static_cast<std::size_t>(size));
    return size;
  };
  switch (o->kind) {
    case Kind::Bitmap: {
      const Surface& s = static_cast<BitmapObject&>(*o).surface;
      BITMAP bm;
      const int k = s.scale > 1 ? s.scale : 1;  // the program sees logical sizes
      bm.bmWidth = s.width / k;
      bm.bmHeight = s.height / k;
      return copy(&bm, sizeof bm);
    }
    case Kind::Font: return copy(&static_cast<FontObject&>(*o).log, sizeof(LOGFONTW));
    default: return 0;
  }
}

HGDIOBJ GetStockObject(int i) {
  if (auto f = StockFont(i)) return f.get();
  return nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  try {
    auto b = std::make_shared<BrushObject>();
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(std::move(b)));
  } catch (...) {
    return nullptr;
  }
}

DWORD GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    default: return 0;
  }
}
