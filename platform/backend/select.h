// The backend a program gets: its start-up installs the choice, made when the first window needs
// a screen. BUGPOST_BACKEND=headless|sdl forces one; otherwise SDL when a display is there
// (DISPLAY or WAYLAND_DISPLAY set), headless when not, or when SDL cannot open the display.
#pragma once
#include <memory>

#include "platform/win32/user/backend.h"

namespace bp::backend {

std::shared_ptr<bp::user::Backend> CreateDefault();
// Makes CreateDefault the choice of the first window that needs a backend.
void InstallDefault();

}  // namespace bp::backend
