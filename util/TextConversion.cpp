/*
 * Converts text between the OEM code page, UTF-16, UTF-8 and the ANSI code page. The code-page
 * steps call the Win32 conversion functions twice, once for the size and once to fill, while UTF-8
 * goes through bp::codec. OEM to UTF-8 and UTF-8 to ANSI both pass through UTF-16. The OEM
 * converters cut their input at its first NUL, and a failed size query yields an empty string.
 */
#include "util/TextConversion.h"

#include <climits>
#include <vector>

#include "codec/utf.h"
#include "platform/win32/kernel/kernel.h"

namespace {

// Buffers here are zero-filled with one spare slot, so these constructors always find a
// terminator.
std::u16string UpToNul(const std::vector<char16_t>& buffer) { return std::u16string(buffer.data()); }
std::string UpToNul(const std::vector<char>& buffer) { return std::string(buffer.data()); }

}  // namespace

std::u16string OemToWide(std::string_view oem) {
  std::string terminated(oem.substr(0, oem.find('\0')));
  if (terminated.size() > INT_MAX / 2) return std::u16string();
  // A length of -1 makes n count the terminator too, so "ab" gives 3.
  int n = MultiByteToWideChar(CP_OEMCP, 0, terminated.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::vector<char16_t> buffer(static_cast<size_t>(n) + 1, 0);
  MultiByteToWideChar(CP_OEMCP, 0, terminated.c_str(), -1, buffer.data(), n);
  return UpToNul(buffer);
}

std::string WideToOem(std::u16string_view wide) {
  std::u16string_view text = wide.substr(0, wide.find(u'\0'));
  if (text.size() > INT_MAX / 4) return std::string();
  // An explicit length leaves the terminator out of the count, and the spare slot below supplies
  // it.
  int n = static_cast<int>(text.size());
  int size = WideCharToMultiByte(CP_OEMCP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();  // also the empty input
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  WideCharToMultiByte(CP_OEMCP, 0, text.data(), n, buffer.data(), size, nullptr, nullptr);
  return UpToNul(buffer);
}

std::string OemToUtf8(std::string_view oem) { return WideToUtf8(OemToWide(oem)); }

std::string WideToUtf8(std::u16string_view wide) { return bp::codec::ToUtf8(wide, bp::codec::LoneSurrogate::kEncode); }

std::u16string Utf8ToWide(std::string_view utf8, bool* ok) {
  bool clean = false;
  std::u16string out = bp::codec::ToUtf16(utf8, &clean);
  if (ok != nullptr) *ok = clean;
  // *ok tells a decoding failure apart from an empty input, since both return an empty string.
  return clean ? out : std::u16string();
}

std::string Utf8ToAnsi(std::string_view utf8, bool* ok) {
  bool decoded = false;
  std::u16string wide = Utf8ToWide(utf8, &decoded);
  if (ok != nullptr) *ok = decoded;
  if (!decoded || wide.empty() || wide.size() > INT_MAX / 4) return std::string();
  int n = static_cast<int>(wide.size());
  // Sized by the platform: Chinese text needs three bytes a unit, more than twice the units.
  int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  int k = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, buffer.data(), size, nullptr, nullptr);
  // Terminates after the bytes actually written, so a failed fill (k zero) yields an empty string.
  buffer[static_cast<size_t>(k > 0 ? k : 0)] = 0;
  return UpToNul(buffer);
}
