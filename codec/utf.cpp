/*
 * Converts between UTF-8, UTF-16 and code points. NextUtf8 decodes one strictly checked UTF-8
 * sequence, and the To functions loop over their input, putting U+FFFD in place of what cannot be
 * decoded; ToUtf8 does so only when asked.
 */
#include "codec/utf.h"

namespace bp::codec {

bool NextUtf8(std::string_view bytes, std::size_t* i, char32_t* cp) {
  // The caller must ensure *i < bytes.size(). *i moves past the lead byte even on failure, so a
  // bad lead byte costs exactly one U+FFFD.
  const auto c = static_cast<unsigned char>(bytes[(*i)++]);
  if (c < 0x80) {
    *cp = c;
    return true;
  }
  int need = 0;
  char32_t v = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // what the second byte may be; narrower ranges rule out
                                        // overlong forms, surrogates and values past U+10FFFF
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, v = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, v = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return false;
  }
  for (int k = 0; k < need; ++k) {
    if (*i >= bytes.size()) return false;
    const auto d = static_cast<unsigned char>(bytes[*i]);
    // Example: E2 82 AC builds 0x02, then 0x82, then 0x20AC.
    if (k == 0 ? (d < lo || d > hi) : (d & 0xC0) != 0x80) return false;
    v = (v << 6) | (d & 0x3F);
    ++*i;
  }
  *cp = v;
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    // Example: U+1F600 becomes 0xF600, which splits into 0x3D and 0x200, giving D83D DE00.
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

std::string ToUtf8(std::u16string_view text, LoneSurrogate lone, bool* clean) {
  std::string out;
  out.reserve(text.size());
  bool none = true;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, &i);
    if (IsSurrogate(c)) {
      none = false;
      // Without kReplace the lone surrogate is passed on unchanged, but clean still becomes false.
      if (lone == LoneSurrogate::kReplace) c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
  }
  if (clean != nullptr) *clean = none;
  return out;
}

std::u16string ToUtf16(std::string_view bytes, bool* ok) {
  std::u16string out;
  // The output never needs more units than there are bytes: a 4-byte sequence gives two units, and
  // every other step takes at least one byte for one unit.
  out.reserve(bytes.size());
  bool clean = true;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    if (!NextUtf8(bytes, &i, &c)) {
      c = kReplacementCharacter;
      clean = false;
    }
    AppendUtf16(out, c);
  }
  if (ok != nullptr) *ok = clean;
  return out;
}

std::u32string ToCodePoints(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, &i);
    out.push_back(IsSurrogate(c) ? kReplacementCharacter : c);
  }
  return out;
}

}  // namespace bp::codec
