// The embedded resource table and the loaders of bitmaps and icons.
#include "platform/win32/gdi/resources.h"

#include <map>
#include <mutex>

#include "platform/win32/gdi/images.h"
#include "platform/win32/gdi/objects.h"

namespace bp::res {
namespace {
struct Table {
  std::mutex mutex;
  std::map<std::pair<ULONG_PTR, int>, std::span<const std::uint8_t>> entries;
};
// Filled during static initialisation from other translation units: made on first use, never freed.
Table& table() {
  static Table* t = new Table;
  return *t;
}
}  // namespace

void Add(LPCWSTR type, int id, const std::uint8_t* data, std::size_t size) {
  if (!IS_INTRESOURCE(type) || (!data && size)) return;
  std::lock_guard lock(table().mutex);
  table().entries[{reinterpret_cast<ULONG_PTR>(type), id}] = std::span<const std::uint8_t>(data, size);
}

std::span<const std::uint8_t> Find(LPCWSTR type, int id) {
  if (!IS_INTRESOURCE(type)) return {};
  std::lock_guard lock(table().mutex);
  auto it = table().entries.find({reinterpret_cast<ULONG_PTR>(type), id});
  return it == table().entries.end() ? std::span<const std::uint8_t>() : it->second;
}
}  // namespace bp::res

namespace {
using namespace bp::gdi;

std::span<const std::uint8_t> Resource(LPCWSTR type, LPCWSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return {};  // named resources are not used by the program
  return bp::res::Find(type, static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
}

HBITMAP MakeBitmap(std::span<const std::uint8_t> bytes) {
  auto b = std::make_shared<BitmapObject>();
  if (!DecodeBmp(bytes, &b->surface)) return nullptr;
  return static_cast<HBITMAP>(Register(std::move(b)));
}

HICON MakeIcon(std::span<const std::uint8_t> bytes) {
  auto icon = std::make_shared<IconObject>();
  if (!DecodeIco(bytes, &icon->images)) return nullptr;
  return static_cast<HICON>(Register(std::move(icon)));
}

// Shared icons: one handle per resource, as Win32 gives.
HICON SharedIcon(int id) {
  static std::mutex* mutex = new std::mutex;
  static auto* cache = new std::map<int, HICON>;
  std::lock_guard lock(*mutex);
  if (auto it = cache->find(id); it != cache->end() && Lookup(it->second)) return it->second;
  HICON icon = MakeIcon(bp::res::Find(RT_GROUP_ICON, id));
  if (icon) (*cache)[id] = icon;
  return icon;
}
}  // namespace

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName) {
  try {
    return MakeBitmap(Resource(RT_BITMAP, lpBitmapName));
  } catch (...) {
    return nullptr;
  }
}

HICON LoadIconW(HINSTANCE, LPCWSTR lpIconName) {
  if (!lpIconName || !IS_INTRESOURCE(lpIconName)) return nullptr;
  try {
    return SharedIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(lpIconName)));
  } catch (...) {
    return nullptr;
  }
}

