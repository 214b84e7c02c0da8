// What the desktop's own views of our windows read (task bars, window lists, screen readers),
// beside the Win32-shaped calls. Any thread.
#pragma once
#include <string>
#include <vector>

#include "platform/win32/user/user.h"

namespace bp::user {

// Top-level windows in z-order, topmost first.
std::vector<HWND> TopLevelWindows();
// The title a window paints itself (a skin bitmap that carries it), for a window whose text is
// empty by design; the window's own painting never uses it.
void SetWindowCaption(HWND hwnd, const std::u16string& caption);
// The window's text when it has one, else its caption; empty when the window is gone.
std::u16string WindowCaption(HWND hwnd);

}  // namespace bp::user
