// CString: construction, indexing, the raw buffer and Format.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/mfc/String.h"

namespace {

std::u16string S(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }

TEST(CString, ConstructionAssignmentAndIndexing) {
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
  // A resource id in pointer form is not dereferenced.
  EXPECT_TRUE(CString(reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(102))).IsEmpty());

  CString s = u"重试";
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_FALSE(s.IsEmpty());
  s = s.GetString() + 1;  // assigning from its own buffer
  EXPECT_EQ(S(s), u"试");
  s += u'!';
  EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(s)), u"试!");
  EXPECT_EQ(s[0], u'试');
  EXPECT_EQ(s[1], u'!');
  EXPECT_EQ(s[2], 0);  // past the end reads 0
  EXPECT_EQ(s[-1], 0);
  s = reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(7));
  EXPECT_TRUE(s.IsEmpty());
  s += u'x';
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, ComparesTextNotAddresses) {
  const CString a(u"程序崩溃啦，囧。。");
  const std::u16string same(u"程序崩溃啦，囧。。");
  EXPECT_TRUE(a == CString(same.c_str()));
  EXPECT_TRUE(a == same.c_str());
  EXPECT_TRUE(same.c_str() == a);
  EXPECT_FALSE(a == CString(u"程序"));
  EXPECT_FALSE(a == u"程序崩溃啦，囧。。!");
  EXPECT_TRUE(CString() == static_cast<LPCTSTR>(nullptr));
}

TEST(CString, Format) {
  auto f = [](LPCTSTR fmt, const auto&... args) {
    CString s(u"old");
    s.Format(fmt, args...);
    return S(s);
  };
  const std::u16string table[][2] = {
      {f(u"%d", 42), u"42"},
      {f(u"%d%%", 50), u"50%"},
      {f(u"%d%%", 100), u"100%"},
      {f(u"进度 %d / %d", -3, 0), u"进度 -3 / 0"},
      {f(u"%d|%d", INT_MIN, INT_MAX), u"-2147483648|2147483647"},
      {f(u"%d", static_cast<short>(-7)), u"-7"},
      {f(u"plain"), u"plain"},
      // A missing argument prints nothing; what the format does not know stands as written.
      {f(u"[%d]"), u"[]"},
      {f(u"100%"), u"100%"},
      {f(u"%q %s", 1), u"%q %s"},
      {f(u""), u""},
  };
  for (const auto& row : table) EXPECT_EQ(row[0], row[1]);
}

}  // namespace
