#include "platform/mfc/Temp.h"

#include <map>
#include <utility>

namespace bp::mfc {
namespace {

using Release = void (*)(CObject*);

// One table for every wrapper type: the release function, one per type, is part of the key.
struct Table {
  std::map<std::pair<Release, const void*>, CObject*> entries;
  void Clear() {
    auto old = std::move(entries);
    entries.clear();
    for (auto& [key, object] : old) key.first(object);
  }
  ~Table() { Clear(); }
};

Table& ThisThread() {
  thread_local Table table;
  return table;
}

}  // namespace

CObject* TempLookup(const void* handle, CObject* (*make)(const void*), Release release) {
  auto [it, fresh] = ThisThread().entries.try_emplace({release, handle});
  if (fresh) it->second = make(handle);
  return it->second;
}

void PurgeTemps() { ThisThread().Clear(); }

int TempCount() { return static_cast<int>(ThisThread().entries.size()); }

}  // namespace bp::mfc
