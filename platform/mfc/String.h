// CString: the framework's wide string, 16-bit units (char16_t), value semantics.
// Any thread may use its own CString objects; a CString is not shared between threads.
#pragma once
#include <concepts>
#include <cstddef>
#include <string>

#include "platform/win32/gdi/resources.h"
#include "platform/win32/types.h"

namespace bp::mfc {
// The text of Format: %d takes the next number and %% writes '%'. A %d without an argument
// prints nothing; any other piece after a '%' stands as written.
std::u16string FormatText(const char16_t* format, const int* args, std::size_t count);
}  // namespace bp::mfc

class CString {
 public:
  CString() = default;
  // A null pointer, or a resource id in pointer form (IS_INTRESOURCE), gives the empty string.
  CString(LPCTSTR psz) { *this = psz; }  // NOLINT: implicit like the framework's

  CString& operator=(LPCTSTR psz) {
    if (IS_INTRESOURCE(psz)) m_str.clear();
    else m_str = psz;  // assign copes with psz pointing into m_str
    return *this;
  }
  CString& operator+=(TCHAR ch) {
    m_str.push_back(ch);
    return *this;
  }

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty() ? TRUE : FALSE; }
  void Empty() { m_str.clear(); }
  LPCTSTR GetString() const { return m_str.c_str(); }
  operator LPCTSTR() const { return m_str.c_str(); }  // NOLINT: as the framework's

  // Out-of-range indices read as 0.
  TCHAR operator[](int nIndex) const {
    return nIndex >= 0 && nIndex < GetLength() ? m_str[static_cast<std::size_t>(nIndex)] : 0;
  }

  template <std::convertible_to<int>... Args>
  void Format(LPCTSTR pszFormat, const Args&... args) {
    const int list[] = {static_cast<int>(args)..., 0};
    m_str = bp::mfc::FormatText(pszFormat, list, sizeof...(Args));
  }

  // Without these, the conversion to LPCTSTR would compare addresses instead of text.
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, LPCTSTR b) { return a == CString(b); }

 private:
  std::u16string m_str;
};
