// Temporary wrappers: FromHandle on a handle that no permanent object owns gives a wrapper kept
// in a per-thread table. A temporary never owns its handle; the tables are emptied at the message
// loop's idle points (and at thread exit), so a pointer from FromHandle is good until the current
// message has been handled, as in the framework.
#pragma once
#include <type_traits>
#include <utility>

#include "platform/mfc/Object.h"

namespace bp::mfc {

// Finds or makes the temporary for `handle` that `release` belongs to (never null). `make`
// builds the wrapper; `release` detaches the handle from it and deletes it.
CObject* TempLookup(const void* handle, CObject* (*make)(const void*), void (*release)(CObject*));
// The temporary T for `handle`, held in T's handle member `Member`, which is cleared again
// before the temporary is deleted so that it never releases what it wraps.
template <class T, auto Member>
T* TempOf(const void* handle) {
  using Handle = std::remove_reference_t<decltype(std::declval<T&>().*Member)>;
  return static_cast<T*>(TempLookup(
      handle,
      [](const void* h) -> CObject* {
        auto* o = new T;
        o->*Member = static_cast<Handle>(const_cast<void*>(h));
        return o;
      },
      [](CObject* o) {
        auto* t = static_cast<T*>(o);
        t->*Member = nullptr;
        delete t;
      }));
}
// Deletes every temporary of the calling thread.
void PurgeTemps();
// How many temporaries the calling thread holds (for tests).
int TempCount();

}  // namespace bp::mfc
