// Dialog templates: a small text format (UTF-8), in dialog units, shaped like a resource script.
//
//   # comment
//   DIALOG x, y, cx, cy
//   STYLE WS_POPUP | WS_VISIBLE | DS_SETFONT      style names joined by "|"
//   EXSTYLE WS_EX_APPWINDOW                       optional
//   CAPTION "text"                                optional
//   FONT 9, "MS Shell Dlg"                        point size and face; needs DS_SETFONT to apply
//   BEGIN
//     CONTROL "text", id, "class", style, x, y, cx, cy
//   END
//
// Strings take \" and \\ escapes. The "DIALOG" line comes first; the statements between it and
// BEGIN may come in any order. A control's style always gains WS_CHILD. Parsing stops at the END
// line or at a NUL byte (embedded resources end with one).
//
// Dialog units: x and cx are quarters of the font's average character width, y and cy eighths of
// its height (the usual dialog base units).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace bp::user {

struct DialogItemTemplate {
  std::u16string text;
  int id = 0;
  std::u16string className;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0, exStyle = 0;
  std::u16string caption;
  int pointSize = 0;
  std::u16string fontFace;
  std::vector<DialogItemTemplate> items;
};

// False with a one-line reason (naming the line) for a malformed template.
bool ParseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error);

}  // namespace bp::user
