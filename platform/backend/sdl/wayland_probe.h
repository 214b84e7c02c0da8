// Internal: whether the Wayland compositor named by WAYLAND_DISPLAY can show and drive our
// window. SDL's own start-up crashes on a compositor without a seat and waits for ever on one
// that never answers, so the SDL backend asks first. Blocks for at most `timeoutMs`.
#pragma once
#include <string>

namespace bp::sdl {
// Empty when a window can be shown; otherwise what is missing, for the user. `outputScale` gets
// the largest wl_output scale, or stays as it was when no output tells one.
std::string ProbeWayland(int timeoutMs, int* outputScale);
}  // namespace bp::sdl
