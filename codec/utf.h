// The one UTF-8 / UTF-16 codec of the house. It includes nothing of ours, so the logging
// library, the utilities and the platform layer can all use it. Stateless; any thread.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace bp::codec {

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// What the encoder writes for a UTF-16 unit that is half of no pair.
enum class LoneSurrogate {
  kReplace,  // U+FFFD: text for people (log lines, window titles, glyphs)
  kEncode,   // the unit's own three bytes, so no unit of wide text is lost
};

// The code point at text[*i], a valid surrogate pair joined; *i moves past it. A lone
// surrogate comes back as itself: the caller's policy decides. *i must be inside the text.
// Inline, like EncodeUtf8: the logging library encodes with these two and links no C++ runtime.
inline char32_t NextCodePoint(std::u16string_view text, std::size_t* i) noexcept {
  char32_t c = text[(*i)++];
  if (c >= 0xD800 && c <= 0xDBFF && *i < text.size() && text[*i] >= 0xDC00 && text[*i] <= 0xDFFF)
    c = 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
  return c;
}

// Writes one code point's 1 to 4 bytes to out and returns how many; a surrogate value is written
// as its own three bytes.
inline std::size_t EncodeUtf8(char32_t cp, char* out) noexcept {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF. On a
// malformed piece returns false and moves *i past it: a byte that starts no sequence, or a
// lead byte with the continuation bytes that fitted (one piece gives one U+FFFD).
bool NextUtf8(std::string_view bytes, std::size_t* i, char32_t* cp);

// Appends one code point; a surrogate value is written as its own three bytes.
void AppendUtf8(std::string& out, char32_t cp);
// Appends one code point as one unit or a surrogate pair.
void AppendUtf16(std::u16string& out, char32_t cp);

// *clean (when given) says whether the text held no lone surrogate.
std::string ToUtf8(std::u16string_view text, LoneSurrogate lone, bool* clean = nullptr);
// Each malformed piece becomes one U+FFFD; *ok (when given) says whether there was none.
std::u16string ToUtf16(std::string_view bytes, bool* ok = nullptr);
// Code points for drawing and measuring: a lone surrogate becomes U+FFFD.
std::u32string ToCodePoints(std::u16string_view text);

}  // namespace bp::codec
