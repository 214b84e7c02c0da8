#include "platform/mfc/String.h"

#include <cstdint>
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
        const std::string digits = std::to_string(args[next++]);
        out.append(digits.begin(), digits.end());
      }
      ++p;
    } else {
      out.push_back(u'%');
    }
  }
  return out;
}

}  // namespace bp::mfc

namespace {
bool IsResourceId(LPCTSTR psz) { return (reinterpret_cast<std::uintptr_t>(psz) >> 16) == 0; }
}  // namespace

CString::CString(LPCTSTR psz) {
  if (!IsResourceId(psz)) m_str = psz;
}

CString& CString::operator=(LPCTSTR psz) {
  if (IsResourceId(psz)) m_str.clear();
  else m_str = psz;  // assign copes with psz pointing into m_str
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  m_str.push_back(ch);
  return *this;
}

TCHAR CString::operator[](int nIndex) const {
  return nIndex >= 0 && nIndex < GetLength() ? m_str[static_cast<std::size_t>(nIndex)] : 0;
}

bool operator==(const CString& a, const CString& b) {
  return std::u16string_view(a.GetString(), static_cast<std::size_t>(a.GetLength())) ==
         std::u16string_view(b.GetString(), static_cast<std::size_t>(b.GetLength()));
}

bool operator==(const CString& a, LPCTSTR b) { return a == CString(b); }
