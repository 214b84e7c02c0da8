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
  if (!data && size) return;
  std::lock_guard lock(table().mutex);
  table().entries[{reinterpret_cast<ULONG_PTR>(type), id}] = std::span<const std::uint8_t>(data, size);
}

std::span<const std::uint8_t> Find(LPCWSTR type, int id) {
  std::lock_guard lock(table().mutex);
  auto it = table().entries.find({reinterpret_cast<ULONG_PTR>(type), id});
  return it == table().entries.end() ? std::span<const std::uint8_t>() : it->second;
}
}  // namespace bp::res

namespace {
using namespace bp::gdi;

// Only integer ids: named resources are not used by the program.
int Id(LPCWSTR name) { return name && IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1; }
}  // namespace

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName) try {
  auto b = std::make_shared<BitmapObject>();
  if (!DecodeBmp(bp::res::Find(RT_BITMAP, Id(lpBitmapName)), &b->surface)) return nullptr;
  return static_cast<HBITMAP>(Register(std::move(b)));
} catch (...) {
  return nullptr;
}

// Shared icons: one handle per resource, as Win32 gives; DeleteObject leaves them alone.
HICON LoadIconW(HINSTANCE, LPCWSTR lpIconName) try {
  static std::mutex* mutex = new std::mutex;
  static auto* cache = new std::map<int, HICON>;
  const int id = Id(lpIconName);
  std::lock_guard lock(*mutex);
  if (auto it = cache->find(id); it != cache->end()) return it->second;
  auto icon = std::make_shared<IconObject>();
  if (!DecodeIco(bp::res::Find(RT_GROUP_ICON, id), &icon->images)) return nullptr;
  return (*cache)[id] = static_cast<HICON>(Register(std::move(icon)));
} catch (...) {
  return nullptr;
}
