// What a HANDLE stands for: an open descriptor (a file, or the lock file behind a named mutex,
// whose flock goes with it) or a thread. Thread-safe: the handle table is guarded, and an
// object does not change once it has a handle.
#pragma once
#include <future>
#include <memory>

#include "platform/win32/types.h"

namespace bp::kernel {

struct KernelObject {
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  ~KernelObject();  // closes fd

  int fd = -1;
  std::shared_future<void> finished;  // a thread's: ready when its routine has returned
};

// A handle for a new object that owns the open descriptor `fd` (or none, -1) and, for a thread,
// the future its end makes ready; the table owns the object until CloseHandle. On failure closes
// `fd` and returns null with the last error set.
HANDLE NewHandle(int fd, std::shared_future<void> finished = {});

// The object behind a live handle, or null (stale, closed, foreign or pseudo handles).
// The returned reference keeps the object alive even if the handle is closed meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

}  // namespace bp::kernel
