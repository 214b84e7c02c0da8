#include "platform/win32/kernel/codepage.h"

#include <string>
#include <string_view>

#include "codec/utf.h"
#include "platform/win32/kernel/error.h"

namespace {

// A lone surrogate becomes '?', the default character.
std::string Encode(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const char32_t c = bp::codec::NextCodePoint(in, &i);
    if (bp::codec::IsSurrogate(c)) {
      out.push_back('?');
    } else {
      bp::codec::AppendUtf8(out, c);
    }
  }
  return out;
}

// Both directions: checks the arguments, takes `size` units of `in` (-1: up to and including
// its NUL), converts, and copies the result out; with `capacity` 0 only tells its size. 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <class In, class Out, class Conversion>
int Convert(UINT codePage, const In* in, int size, Out* out, int capacity, Conversion convert) {
  if ((codePage != CP_ACP && codePage != CP_OEMCP) || in == nullptr || size == 0 || size < -1 || capacity < 0 ||
      (capacity > 0 && out == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto result = convert(std::basic_string_view<In>(
      in, size == -1 ? std::char_traits<In>::length(in) + 1 : static_cast<size_t>(size)));
  if (capacity > 0) {
    if (result.size() > static_cast<size_t>(capacity)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::char_traits<Out>::copy(out, result.data(), result.size());
  }
  return static_cast<int>(result.size());
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar) {
  return Convert(codePage, multiByte, cbMultiByte, wideChar, cchWideChar,
                 [](std::string_view in) { return bp::codec::ToUtf16(in); });
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte, int cbMultiByte,
                        LPCSTR, BOOL*) {
  return Convert(codePage, wideChar, cchWideChar, multiByte, cbMultiByte, Encode);
}
