/*
 * Stores a window's caption and reads back its text, or the caption while the text is empty; a
 * gone window yields an empty string.
 */
#include "platform/win32/user/shell.h"

#include "platform/win32/user/state.h"

namespace bp::user {

void SetWindowCaption(HWND hwnd, const std::u16string& caption) {
  Guard g(Lock());
  if (Window* w = Find(hwnd)) w->caption = caption;
}

std::u16string WindowCaption(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) return {};
  return w->text.empty() ? w->caption : w->text;
}

}  // namespace bp::user
