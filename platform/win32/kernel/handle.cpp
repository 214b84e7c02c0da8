#include "platform/win32/kernel/handle.h"

#include <unistd.h>

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/kernel_object.h"

namespace bp::kernel {

KernelObject::~KernelObject() {
  if (fd >= 0) ::close(fd);
}

namespace {

// Handle values are numbers from a counter, never addresses, so a stale handle can never
// name a newer object that happens to live at the same address.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: detached threads may outlive main
  return *table;
}

}  // namespace

HANDLE NewHandle(int fd, std::shared_future<void> finished) {
  try {
    auto object = std::make_shared<KernelObject>();
    std::swap(object->fd, fd);  // the object closes it from here on
    object->finished = std::move(finished);
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

}  // namespace bp::kernel

BOOL CloseHandle(HANDLE handle) {
  auto& table = bp::kernel::Table();
  std::unique_lock<std::mutex> guard(table.lock);
  auto entry = table.objects.extract(reinterpret_cast<std::uintptr_t>(handle));
  guard.unlock();  // the object goes with `entry`, outside the lock
  if (entry.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
