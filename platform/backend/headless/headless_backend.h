// Internal: the one headless backend object, for the default backend choice.
#pragma once
#include <memory>

#include "platform/win32/user/backend.h"

namespace bp::headless {
std::shared_ptr<bp::user::Backend> Instance();
// Chosen for want of a display rather than by name: it then reports no screen.
void SetUnseen(bool unseen);
}  // namespace bp::headless
