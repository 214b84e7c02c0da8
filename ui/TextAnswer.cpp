/*
 * Answers WM_GETTEXT by copying the drawn text, truncated to fit, into the caller's buffer.
 */
#include "ui/TextAnswer.h"

#include <algorithm>

LRESULT AnswerGetText(const CString& text, WPARAM room, LPARAM buffer) {
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (out == nullptr || room == 0) return 0;
  // With room 5 and a text of 8 units, this copies 4 and terminates.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), room - 1);
  std::copy_n(text.GetString(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}
