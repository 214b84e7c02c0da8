/*
 * Tests the bp::codec conversions between UTF-8, UTF-16 and code points. ToUtf16 decodes bytes,
 * puts U+FFFD in place of malformed input and reports through a flag whether the input was well
 * formed. ToUtf8 encodes units with a LoneSurrogate policy for unpaired surrogates. ToCodePoints
 * joins surrogate pairs. Tables pin the exact replacement count for each kind of malformed input,
 * and two exhaustive loops check that every scalar value round-trips and that every accepted
 * two-byte input re-encodes to itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/utf.h"

namespace {

using bp::codec::LoneSurrogate;

// One decoding case: the input bytes, the units ToUtf16 must return, and the flag it must report.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string units;
  bool clean;
};

TEST(Utf, DecodesEachFormAndReplacesEachMalformedPiece) {
  // A valid sequence cut short by the end, by ASCII or by a new lead becomes one U+FFFD
  // ("\xE4\xB8" then "A" gives U+FFFD A). A byte that can never continue its lead is replaced on
  // its own, so "\xE0\x80\xAF" gives three: E0 alone, then two stray continuations.
  const DecodeCase cases[] = {
      {"empty", "", u"", true},
      {"one byte", "A~\x7F", u"A~\x7F", true},
      {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", u"\u0080\u07FF", true},
      {"three bytes, lowest and highest", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF", true},
      {"three bytes around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000", true},
      {"four bytes, lowest", "\xF0\x90\x80\x80", u"\U00010000", true},
      {"four bytes, highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
      {"a real U+FFFD is no fault", "\xEF\xBF\xBD", u"\uFFFD", true},
      {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD", false},
      {"overlong two bytes C1", "\xC1\xBF", u"\uFFFD\uFFFD", false},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"lead of no length", "\xF5\xF8\xFF", u"\uFFFD\uFFFD\uFFFD", false},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb", false},
      {"two bytes cut at the end", "a\xC3", u"a\uFFFD", false},
      {"three bytes cut at the end", "a\xE4\xB8", u"a\uFFFD", false},
      {"four bytes cut at the end", "\xF0\x9F\x98", u"\uFFFD", false},
      {"cut by an ASCII byte", "\xE4\xB8" "A", u"\uFFFDA", false},
      {"cut by a new lead", "\xE4\xC3\xA9", u"\uFFFD\u00E9", false},
  };
  for (const auto& c : cases) {
    // The flag starts at the opposite of the expected value, so a decoder that never writes it
    // fails the check below.
    bool ok = !c.clean;
    EXPECT_EQ(bp::codec::ToUtf16(c.bytes, &ok), c.units) << c.name;
    EXPECT_EQ(ok, c.clean) << c.name;
  }
}

// One encoding case with the expected output under each lone-surrogate policy.
struct EncodeCase {
  const char* name;
  std::u16string units;
  std::string replaced;  // LoneSurrogate::kReplace
  std::string encoded;   // LoneSurrogate::kEncode
};

TEST(Utf, EncodesPairsAndLoneSurrogatesByPolicy) {
  // kReplace writes EF BF BD for an unpaired unit, while kEncode writes the surrogate's own
  // three-byte form, U+D83D as ED A0 BD. In "two highs then a low", only the second high pairs
  // with the low.
  const EncodeCase cases[] = {
      {"each length", u"A\u00E9\u4E2D\U0001F600", "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"highest pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone high", std::u16string(u"a\xD83D" u"b"), "a\xEF\xBF\xBD" "b", "a\xED\xA0\xBD" "b"},
      {"lone high at the end", std::u16string(1, char16_t(0xDBFF)), "\xEF\xBF\xBD", "\xED\xAF\xBF"},
      {"lone low", std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD", "\xED\xB0\x80"},
      {"low before high is no pair", std::u16string(u"\xDE00\xD83D", 2), "\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xED\xB8\x80\xED\xA0\xBD"},
      {"two highs then a low", std::u16string(u"\xD83D\xD83D\xDE00", 3), "\xEF\xBF\xBD\xF0\x9F\x98\x80",
       "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {"NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bp::codec::ToUtf8(c.units, LoneSurrogate::kReplace), c.replaced) << c.name;
    EXPECT_EQ(bp::codec::ToUtf8(c.units, LoneSurrogate::kEncode), c.encoded) << c.name;
  }
}

// Unpaired surrogates become U+FFFD here too, whether they are low first or high last.
TEST(Utf, CodePointsJoinPairsAndReplaceLoneSurrogates) {
  EXPECT_EQ(bp::codec::ToCodePoints(u"a\U0001F600"), U"a\U0001F600");
  EXPECT_EQ(bp::codec::ToCodePoints(std::u16string(u"\xDE00x\xD83D", 3)), U"\uFFFDx\uFFFD");
}

// Every scalar value survives the trip through both forms.
TEST(Utf, EveryScalarValueRoundTrips) {
  // This covers all 0x110000 values except the surrogates, which have no form of their own. The
  // ASSERTs stop at the first code point that fails, instead of reporting thousands.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (bp::codec::IsSurrogate(cp)) continue;
    std::u16string units;
    bp::codec::AppendUtf16(units, cp);
    const std::string bytes = bp::codec::ToUtf8(units, LoneSurrogate::kReplace);
    bool ok = false;
    ASSERT_EQ(bp::codec::ToUtf16(bytes, &ok), units) << std::hex << static_cast<unsigned long>(cp);
    ASSERT_TRUE(ok);
    ASSERT_EQ(bp::codec::ToCodePoints(units), std::u32string(1, cp));
  }
}

// A decoder that takes only the shortest form gives back exactly the bytes it accepted.
TEST(Utf, EveryCleanTwoByteInputReencodesToItself) {
  // All 65536 byte pairs go through. Only two ASCII bytes or a C2–DF lead with a continuation
  // decode cleanly, and none yields a surrogate, so the policy passed to ToUtf8 cannot change the
  // result.
  for (unsigned v = 0; v <= 0xFFFF; ++v) {
    const std::string bytes{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    bool ok = false;
    const std::u16string units = bp::codec::ToUtf16(bytes, &ok);
    if (ok) {
      ASSERT_EQ(bp::codec::ToUtf8(units, LoneSurrogate::kEncode), bytes) << std::hex << v;
    }
  }
}

}  // namespace
