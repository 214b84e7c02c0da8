/*
 * Checks the handler's number formatters against the standard library's spellings, and checks that
 * a buffer too small for the whole number gives empty text rather than a number cut short.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" {
#include "handler/lib/safe_format.h"
}

TEST(SafeFormat, DecimalAndHexMatchTheUsualSpelling) {
  const std::int64_t decimals[] = {0, 7, -1, 10, 4242, INT32_MAX, INT64_MAX, INT64_MIN};
  for (std::int64_t v : decimals) {
    char out[24];
    // The return value must equal the length of the text, so it counts characters without the
    // terminator.
    size_t n = bp_format_decimal(out, sizeof out, v);
    EXPECT_EQ(std::string(out), std::to_string(v));
    EXPECT_EQ(n, std::to_string(v).size());
  }
  const std::uint64_t hexes[] = {0, 0xf, 0x10, 0x7ffd1234abcdULL, UINT64_MAX};
  for (std::uint64_t v : hexes) {
    char out[24], expected[24];
    std::snprintf(expected, sizeof expected, "0x%llx", static_cast<unsigned long long>(v));
    bp_format_hex(out, sizeof out, v);
    EXPECT_STREQ(out, expected);
  }
}

TEST(SafeFormat, TooSmallBufferGivesEmptyTextNotATruncatedNumber) {
  struct Case {
    size_t size;
    std::int64_t value;
    const char* expected;
  } cases[] = {{4, 1234, ""}, {5, 1234, "1234"}, {3, -12, ""}, {4, -12, "-12"}, {1, 0, ""}};
  for (const Case& c : cases) {
    char out[8] = "xxxxxxx";
    bp_format_decimal(out, c.size, c.value);
    EXPECT_STREQ(out, c.expected) << c.size << " " << c.value;
  }
  char out[8] = "xxxxxxx";
  EXPECT_EQ(bp_format_hex(out, 4, 0x1234), 0u);
  EXPECT_STREQ(out, "");
}
