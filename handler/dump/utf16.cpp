/*
 * Decodes UTF-8 one sequence at a time and re-encodes each code point as one UTF-16 unit, or as a
 * surrogate pair above U+FFFF. Any byte or sequence it cannot decode becomes a single U+FFFD, and
 * decoding resumes after it.
 */
#include "handler/dump/utf16.h"

namespace bp::dump {

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      len = 2, cp = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3, cp = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      out.push_back(u'\xfffd');
      ++i;
      continue;
    }
    std::size_t k = 1;
    // Stops at the first byte that is not a continuation byte or at the end of input, so k counts
    // the bytes actually consumed.
    for (; k < len && i + k < n && (s[i + k] & 0xc0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
    // Rejects truncated sequences, overlong forms (C0 80 decodes to 0, below min 0x80), values
    // past U+10FFFF and surrogate code points.
    if (k < len || cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      out.push_back(u'\xfffd');
      i += k;  // skip the first byte and the continuation bytes it claimed
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600, giving a high unit of 0xD83D and a low unit of
      // 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace bp::dump
