/*
 * Checks the small readers that turn loosely typed JSON and header texts into numbers, texts,
 * times, links and flags. jsonMember yields a pointer that is null for a missing member, and the
 * value readers accept that null, so the calls can be chained without a check between them.
 * Unusable input gives an empty result; a time beyond the calendar is the one case reported as an
 * error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QTimeZone>

#include "account/readers/json_readers.h"

namespace vesk::account {
namespace {

using Json = nlohmann::json;

std::optional<std::int64_t> intOf(const char* json) {
  const auto value = Json::parse(json);
  // The pointer refers to a local value, which is fine because the number is returned as a copy.
  return readJsonInt(&value);
}

std::optional<std::string> stringOf(const char* json) {
  const auto value = Json::parse(json);
  return readJsonString(&value);
}

QDateTime utc(const char* iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC(); }

TEST(JsonReadersTest, ReadJsonIntTakesNumbersAndIntegerTexts) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> expected;
  };
  // A JSON number loses its fraction towards zero, so -2.9 gives -2, but a text with a fraction is
  // refused. Numbers too large for 64 bits are held at INT64_MAX instead of wrapping round.
  const std::vector<Case> cases{
      {"42", 42},
      {"-3", -3},
      {"1700000000.7", 1700000000},
      {"-2.9", -2},
      {"\" 1700000000 \"", 1700000000},
      {"\"0x10\"", 16},
      {"\"1700000000.7\"", std::nullopt},
      {"\"soon\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
      {"18446744073709551615", INT64_MAX},
      {"1e300", INT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(intOf(c.json), c.expected);
  }
  EXPECT_EQ(readJsonInt<Json>(nullptr), std::nullopt);
}

TEST(JsonReadersTest, ReadJsonStringTrimsAndDropsWhatIsNotText) {
  EXPECT_EQ(stringOf("\"  monthly \""), "monthly");
  // A text that is blank after trimming counts as missing, so a caller need not test for an empty
  // string.
  EXPECT_EQ(stringOf("\"   \""), std::nullopt);
  EXPECT_EQ(stringOf("\"\""), std::nullopt);
  EXPECT_EQ(stringOf("5"), std::nullopt);
  EXPECT_EQ(stringOf("null"), std::nullopt);
  EXPECT_EQ(readJsonString<Json>(nullptr), std::nullopt);
}

TEST(JsonReadersTest, JsonMemberOnlyOfObjects) {
  const auto object = Json::parse(R"({"a": 1})");
  ASSERT_NE(jsonMember(object, "a"), nullptr);
  EXPECT_EQ(jsonMember(object, "b"), nullptr);
  // Asking an array or a text for a member gives null and does not throw.
  EXPECT_EQ(jsonMember(Json::parse("[1]"), "a"), nullptr);
  EXPECT_EQ(jsonMember(Json::parse("\"a\""), "a"), nullptr);
}

TEST(JsonReadersTest, EpochTimesCountSecondsUpTo1e11AndMillisecondsAbove) {
  struct Case {
    std::optional<std::int64_t> number;
    std::optional<QDateTime> expected;
  };
  // 100000000000 is still read as seconds, in the year 5138; one more is read as milliseconds and
  // lands in 1973. Milliseconds are cut to whole seconds, so an ending of 999 changes nothing.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},
      {0, std::nullopt},
      {-5, std::nullopt},
      {1700000000, utc("2023-11-14T22:13:20.000Z")},
      {1700000000000, utc("2023-11-14T22:13:20.000Z")},
      {1700000000999, utc("2023-11-14T22:13:20.000Z")},
      {100000000000, QDateTime::fromSecsSinceEpoch(100000000000, QTimeZone::utc())},
      {100000000001, utc("1973-03-03T09:46:40.000Z")},
      {8640000000000000, QDateTime::fromSecsSinceEpoch(8640000000000, QTimeZone::utc())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number.value_or(-1));
    const auto time = parseEpochTime(c.number);
    // Two layers: the outer result says whether the number could be converted, the inner optional
    // whether there is a time. Missing, zero and negative numbers succeed without a time.
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(*time, c.expected);
  }
  EXPECT_EQ(QDateTime::fromSecsSinceEpoch(100000000000, QTimeZone::utc()).date().year(), 5138);
}

TEST(JsonReadersTest, EpochTimesBeyondTheCalendarFail) {
  // One millisecond beyond the last accepted value. The error carries the number itself, and
  // INT64_MAX, which readJsonInt gives for oversized numbers, fails as well.
  const auto time = parseEpochTime(8640000000000001);
  ASSERT_FALSE(time.has_value());
  EXPECT_EQ(time.error().value, 8640000000000001);
  EXPECT_FALSE(parseEpochTime(INT64_MAX).has_value());
}

TEST(JsonReadersTest, HttpsUrlsNeedTheSchemeAndAHost) {
  struct Case {
    std::optional<std::string> text;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"https://pay.example/manage?a=1", true},
      {"HTTPS://pay.example/", true},
      {"http://pay.example/", false},
      {"https:///no-host", false},
      {"https://", false},
      {"pay.example/manage", false},
      {"ftp://pay.example/", false},
      {"https://exa mple.com/", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("<none>"));
    EXPECT_EQ(parseHttpsUrl(c.text).has_value(), c.accepted);
    // An accepted link comes back as it was written; an upper-case scheme is not changed.
    if (c.accepted) EXPECT_EQ(parseHttpsUrl(c.text), c.text);
  }
}

TEST(JsonReadersTest, BoolTextsAreTrueOrFalseWithoutCase) {
  EXPECT_EQ(parseBoolText(" TRUE "), true);
  EXPECT_EQ(parseBoolText("false"), false);
  EXPECT_EQ(parseBoolText("False\n"), false);
  // Other words give no value rather than false, so a caller can tell an unreadable flag from one
  // that is switched off.
  EXPECT_EQ(parseBoolText("yes"), std::nullopt);
  EXPECT_EQ(parseBoolText("1"), std::nullopt);
  EXPECT_EQ(parseBoolText(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vesk::account
