// Internal: the SDL2 backend, the only code that sees SDL, and what it asks a Wayland compositor
// before starting SDL on it.
#pragma once
#include <memory>
#include <string>

#include "platform/win32/user/backend.h"

namespace bp::sdl {
// Null when no display can be opened.
std::shared_ptr<bp::user::Backend> CreateBackend();

// Whether the Wayland compositor named by WAYLAND_DISPLAY can show and drive our window. SDL's
// own start-up crashes on a compositor without a seat and waits for ever on one that never
// answers, so the SDL backend asks first. Blocks for at most `timeoutMs`. Empty when a window
// can be shown; otherwise what is missing, for the user. `outputScale` gets the largest
// wl_output scale, or stays as it was when no output tells one.
std::string ProbeWayland(int timeoutMs, int* outputScale);
}  // namespace bp::sdl
