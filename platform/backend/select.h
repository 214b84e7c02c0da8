// The backend a program gets: its start-up installs the choice, made when the first window needs
// a screen. BUGPOST_BACKEND=headless|sdl forces one; otherwise SDL when a display is there
// (DISPLAY or WAYLAND_DISPLAY set), headless when not, or when SDL cannot open the display.
#pragma once

namespace bp::backend {

// Makes that choice the one of the first window that needs a backend.
void InstallDefault();

}  // namespace bp::backend
