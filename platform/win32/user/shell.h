// What the desktop's own views of our windows read (task bars, window lists, screen readers),
// beside the Win32-shaped calls. Any thread.
#pragma once
#include <string>
#include <vector>

#include "platform/win32/user/user.h"

namespace bp::user {

// Top-level windows in z-order, topmost first.
std::vector<HWND> TopLevelWindows();
// The title the desktop shows: the window's text, else its desktop title (SetDesktopTitle);
// empty when the window is gone.
std::u16string NativeTitle(HWND hwnd);

}  // namespace bp::user
