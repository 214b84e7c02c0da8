// The handle table, stock objects and the calls that work on any kind of object.
#include "platform/win32/gdi/objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/win32/gdi/fonts.h"

namespace bp::gdi {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<const void*, std::shared_ptr<Object>> objects;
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
  auto device = [&](int n) { return static_cast<int>(std::min<long long>(1LL * std::max(0, n) * scale, 1LL << 30)); };
  Resize(device(w), device(h));
}

void* Register(std::shared_ptr<Object> object) {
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

DeviceContext* LookupDC(HDC hdc) { return LookupAs<DeviceContext>(hdc).get(); }

namespace {
template <class T>
std::shared_ptr<T> MakeStock(std::shared_ptr<T> o) {
  o->stock = true;
  Register(o);
  return o;
}

// Selected into new memory DCs. It has no pixels, so nothing draws into it: DCs on different
// threads would race on a shared one.
std::shared_ptr<BitmapObject> StockBitmap() {
  static const auto stock = MakeStock(std::make_shared<BitmapObject>());
  return stock;
}

std::shared_ptr<FontObject> MakeFont(const LOGFONTW& log) {
  auto f = std::make_shared<FontObject>();
  f->log = log;
  f->face = ResolveFace(log);
  return f;
}

// A DC over `target`, or a memory DC when it is null.
HDC AddDC(Surface* target, POINT origin, RECT clip) try {
  auto dc = std::make_shared<DeviceContext>();
  dc->target = target;
  dc->origin = origin;
  dc->clip = clip;
  if (!target) dc->state.bitmap = StockBitmap();
  dc->state.font = StockFont(SYSTEM_FONT);
  return static_cast<HDC>(Register(std::move(dc)));
} catch (...) {
  return nullptr;
}

bool RemoveDC(HDC hdc, bool memory) {
  const DeviceContext* dc = LookupDC(hdc);
  return dc && dc->memory() == memory && Unregister(hdc);
}
}  // namespace

std::shared_ptr<FontObject> StockFont(int which) {
  // The system font is bold 16-pixel cells; the GUI font is 8-point "MS Shell Dlg" at 96 dpi.
  static const auto system = MakeStock(MakeFont(LOGFONTW{16, 0, FW_BOLD, 0, u"System"}));
  static const auto gui = MakeStock(MakeFont(LOGFONTW{-11, 0, FW_NORMAL, 0, u"MS Shell Dlg"}));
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
  RECT bounds{0, 0, surface().width, surface().height};
  if (memory()) return bounds;
  const int k = scale();
  return Intersect(RECT{Limit(1LL * clip.left * k), Limit(1LL * clip.top * k), Limit(1LL * clip.right * k), Limit(1LL * clip.bottom * k)},
                   bounds);
}

HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip) { return surface ? AddDC(surface, origin, clip) : nullptr; }

void DestroySurfaceDC(HDC dc) { RemoveDC(dc, false); }

Surface* GetBitmapSurface(HBITMAP bitmap) {
  auto b = LookupAs<BitmapObject>(bitmap);
  return b ? &b->surface : nullptr;
}

}  // namespace bp::gdi

using namespace bp::gdi;

HDC CreateCompatibleDC(HDC) { return AddDC(nullptr, {}, {}); }

BOOL DeleteDC(HDC hdc) { return RemoveDC(hdc, true) ? TRUE : FALSE; }

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) try {
  // A bitmap made for a scaled DC has that DC's device pixels, so what is composed in it and then
  // shown keeps the device resolution.
  const DeviceContext* dc = LookupDC(hdc);
  int k = dc ? dc->scale() : 1;
  // Larger than any screen: refuse rather than try to allocate gigabytes.
  constexpr int kMax = 16384;
  if (cx < 0 || cy < 0 || cx > kMax || cy > kMax) return nullptr;
  if (cx == 0 || cy == 0) cx = cy = k = 1;
  const long long dw = 1LL * cx * k, dh = 1LL * cy * k;
  if (dw > kMax || dh > kMax || dw * dh > (1LL << 26)) return nullptr;
  auto b = std::make_shared<BitmapObject>();
  b->surface.scale = k;
  b->surface.Resize(static_cast<int>(dw), static_cast<int>(dh));
  return static_cast<HBITMAP>(Register(std::move(b)));
} catch (...) {
  return nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext* dc = LookupDC(hdc);
  auto o = Lookup(h);
  if (!dc || !o) return nullptr;
  if (auto b = std::dynamic_pointer_cast<BitmapObject>(o)) return dc->memory() ? std::exchange(dc->state.bitmap, b).get() : nullptr;
  if (auto f = std::dynamic_pointer_cast<FontObject>(o)) return std::exchange(dc->state.font, f).get();
  return nullptr;  // brushes, regions and icons are not selectable: FillRect names its brush
}

BOOL DeleteObject(HGDIOBJ h) {
  auto o = Lookup(h);
  // Icons are shared per resource, image lists have ImageList_Destroy, DCs DeleteDC.
  if (!o || dynamic_cast<IconObject*>(o.get()) || dynamic_cast<_IMAGELIST*>(o.get()) || dynamic_cast<DeviceContext*>(o.get()))
    return FALSE;
  return o->stock || Unregister(h) ? TRUE : FALSE;
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
  auto o = Lookup(h);
  if (!o) return 0;
  auto copy = [&](const void* src, int size) {
    if (!pv || c < size) return 0;
    std::memcpy(pv, src, static_cast<std::size_t>(size));
    return size;
  };
  if (auto b = std::dynamic_pointer_cast<BitmapObject>(o)) {
    const int k = b->surface.scale;  // the program sees logical sizes
    const BITMAP bm{b->surface.width / k, b->surface.height / k};
    return copy(&bm, sizeof bm);
  }
  if (auto f = std::dynamic_pointer_cast<FontObject>(o)) return copy(&f->log, sizeof(LOGFONTW));
  return 0;
}

HGDIOBJ GetStockObject(int i) { return StockFont(i).get(); }

HFONT CreateFontIndirectW(const LOGFONTW* lplf) try {
  if (!lplf) return nullptr;
  LOGFONTW log = *lplf;
  log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(MakeFont(log)));
} catch (...) {
  return nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) try {
  auto b = std::make_shared<BrushObject>();
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Register(std::move(b)));
} catch (...) {
  return nullptr;
}

DWORD GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    default: return 0;
  }
}
