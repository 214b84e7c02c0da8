/*
 * Expands %d and %% in one pass over the format, using the arguments in order.
 */
#include "platform/mfc/String.h"

#include <string>

namespace bp::mfc {

std::u16string FormatText(const char16_t* format, const int* args, std::size_t count) {
  std::u16string out;
  if (!format) return out;
  std::size_t next = 0;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
    } else if (p[1] == u'%') {
      out.push_back(u'%');
      ++p;
    } else if (p[1] == u'd') {
      if (next < count) {
        // to_string yields only ASCII digits and a sign, so each char widens unchanged to
        // char16_t.
        const std::string digits = std::to_string(args[next++]);
        out.append(digits.begin(), digits.end());
      }
      ++p;
    } else {
      // A trailing '%' is written as is; the loop's ++p then reaches the terminator. "%x" gives
      // "%x".
      out.push_back(u'%');
    }
  }
  return out;
}

}  // namespace bp::mfc
