// CString: the framework's wide string, 16-bit units (char16_t), value semantics.
// Any thread may use its own CString objects; a CString is not shared between threads.
#pragma once
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace bp::mfc {
// The text of Format: %d takes the next number and %% writes '%'. A %d without an argument
// prints nothing; any other piece after a '%' stands as written.
std::u16string FormatText(const char16_t* format, const int* args, std::size_t count);
}  // namespace bp::mfc

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  // A null pointer, or a resource id in pointer form (IS_INTRESOURCE), gives the empty string.
  CString(LPCTSTR psz);  // NOLINT: implicit like the framework's

  CString& operator=(LPCTSTR psz);
  CString& operator+=(TCHAR ch);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty() ? TRUE : FALSE; }
  void Empty() { m_str.clear(); }
  LPCTSTR GetString() const { return m_str.c_str(); }
  operator LPCTSTR() const { return m_str.c_str(); }  // NOLINT: as the framework's

  // Out-of-range indices read as 0.
  TCHAR operator[](int nIndex) const;

  template <std::convertible_to<int>... Args>
  void Format(LPCTSTR pszFormat, const Args&... args) {
    const int list[] = {static_cast<int>(args)..., 0};
    m_str = bp::mfc::FormatText(pszFormat, list, sizeof...(Args));
  }

 private:
  std::u16string m_str;
};

// Without these, the conversion to LPCTSTR would compare addresses instead of text.
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
