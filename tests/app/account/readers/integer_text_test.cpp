/*
 * Pins down which texts count as a whole number and which characters are trimmed around them.
 * parseIntegerText gives no value when part of the text is left over or the number does not fit 64
 * bits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "account/readers/integer_text.h"

namespace vesk::account {
namespace {

TEST(IntegerTextTest, ReadsIntegersAsThePlatformParserDoes) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  // The sign comes before the 0x prefix, so "-0x10" is -16, and leading zeros do not mean octal.
  // One above INT64_MAX gives no value instead of wrapping.
  const std::vector<Case> cases{
      {"7", 7},
      {"  7 \t", 7},
      {"+12", 12},
      {"-12", -12},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-0x10", -16},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"0x", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"0x-1", std::nullopt},
      {"12abc", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"\xc2\xa0"
       "42\xe2\x80\x83",
       42},  // no-break space and em space around
      {"\xef\xbb\xbf"
       "5",
       5},  // a byte-order mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseIntegerText(c.text), c.expected);
  }
}

TEST(IntegerTextTest, TrimsWhiteSpaceOfEveryKind) {
  EXPECT_EQ(trimmedText("  a b  "), "a b");
  EXPECT_EQ(trimmedText("\n\t"), "");
  EXPECT_EQ(trimmedText("\xc2\xa0"
                        "Monthly\xe3\x80\x80"),
            "Monthly");
  // Letters outside ASCII at the end of a text must keep all their bytes.
  EXPECT_EQ(trimmedText("gr\xc3\xbc\xc3\x9f"), "gr\xc3\xbc\xc3\x9f");
}

}  // namespace
}  // namespace vesk::account
