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

// Copies the result into the caller's buffer; 0 and ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <class Unit>
int Deliver(const std::basic_string<Unit>& result, Unit* buffer, int size) {
  if (size > 0) {
    if (result.size() > static_cast<size_t>(size)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::char_traits<Unit>::copy(buffer, result.data(), result.size());
  }
  return static_cast<int>(result.size());
}

bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_OEMCP; }

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar) {
  if (!KnownCodePage(codePage) || multiByte == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
      cchWideChar < 0 || (cchWideChar > 0 && wideChar == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string_view in = cbMultiByte == -1 ? std::string_view(multiByte, std::char_traits<char>::length(multiByte) + 1)
                                          : std::string_view(multiByte, static_cast<size_t>(cbMultiByte));
  return Deliver(bp::codec::ToUtf16(in), wideChar, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte, int cbMultiByte,
                        LPCSTR, BOOL*) {
  if (!KnownCodePage(codePage) || wideChar == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
      cbMultiByte < 0 || (cbMultiByte > 0 && multiByte == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view in = cchWideChar == -1
                               ? std::u16string_view(wideChar, std::char_traits<char16_t>::length(wideChar) + 1)
                               : std::u16string_view(wideChar, static_cast<size_t>(cchWideChar));
  return Deliver(Encode(in), multiByte, cbMultiByte);
}
