/*
 * Runs Win32-style thread routines on detached std::threads and lets callers wait for them to end.
 * CreateThread moves a promise into the thread's lambda and stores the matching shared future in a
 * handle-table object. The thread sets that promise once the routine returns or throws.
 * WaitForSingleObject finds the object by handle and waits on its future for the given time.
 */
#include "platform/win32/kernel/thread.h"

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/kernel_object.h"

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD, DWORD*) {
  if (routine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::promise<void> finished;
    std::shared_future<void> end = finished.get_future().share();
    // The promise moves into the lambda; only the thread can make the future ready.
    std::thread([routine, parameter, finished = std::move(finished)]() mutable {
      try {
        routine(parameter);
      } catch (...) {
        // Nothing may leave a thread.
      }
      // Set after the routine, so a wait reports ready only once the routine has finished.
      finished.set_value();
    }).detach();
    // When NewHandle fails, the thread still runs, but the caller gets null and cannot wait for
    // it.
    return bp::kernel::NewHandle(-1, std::move(end));
  } catch (...) {
    // std::thread throws when the system has no thread left for us; bad_alloc likewise.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The kernel's thread id, narrowed to DWORD.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = bp::kernel::LookupHandle(handle);
  if (!object || !object->finished.valid()) {  // only threads are waited for
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // A zero time-out only polls whether the routine has already ended.
  return object->finished.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}
