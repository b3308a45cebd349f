/*
 * Checks ISO 8601 texts in both directions. isoText writes a moment in UTC, localIsoText writes it
 * as local time without a zone, and parseIsoTime must read both back to the same microsecond. It
 * also accepts shorter forms and numeric offsets, and gives no value for the rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/readers/iso_time.h"
#include "account_test_support.h"

namespace vesk::account {
namespace {

using test::utcAt;
using namespace std::chrono;

TEST(IsoTimeTest, WritesMillisecondsAndMicrosecondsWhenThereAreAny) {
  struct Case {
    UtcTime time;
    std::string text;
  };
  // The last argument of utcAt counts microseconds: 45000 is written as .045, and 45006 needs six
  // digits, .045006. Years outside 0 to 9999 get a sign and six digits.
  const std::vector<Case> cases{
      {utcAt(2024, 5, 1, 10), "2024-05-01T10:00:00.000Z"},
      {utcAt(2024, 5, 1, 10, 2, 3, 45000), "2024-05-01T10:02:03.045Z"},
      {utcAt(2024, 5, 1, 10, 2, 3, 45006), "2024-05-01T10:02:03.045006Z"},
      {utcAt(1970, 1, 1), "1970-01-01T00:00:00.000Z"},
      {utcAt(1969, 12, 31, 23, 59, 59, 999999), "1969-12-31T23:59:59.999999Z"},
      {utcAt(0, 1, 1), "0000-01-01T00:00:00.000Z"},
      {utcAt(9999, 12, 31), "9999-12-31T00:00:00.000Z"},
      {utcAt(10000, 1, 1), "+010000-01-01T00:00:00.000Z"},
      {utcAt(-1, 3, 4), "-000001-03-04T00:00:00.000Z"},
      {utcAt(5138, 11, 16, 9, 46, 40), "5138-11-16T09:46:40.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isoText(c.time), c.text);
    EXPECT_EQ(parseIsoTime(c.text), c.time) << c.text;
  }
}

TEST(IsoTimeTest, ReadsOtherFormsOfTheStandard) {
  struct Case {
    std::string text;
    UtcTime time;
  };
  // A seventh digit of the fraction is cut off, not rounded. The offset is subtracted to reach
  // UTC: 07:30 at -02:30 is 10:00.
  const std::vector<Case> cases{
      {"2024-05-01T10:00:00Z", utcAt(2024, 5, 1, 10)},
      {"2024-05-01T10:00Z", utcAt(2024, 5, 1, 10)},
      {"2024-05-01 10:00:00.5Z", utcAt(2024, 5, 1, 10, 0, 0, 500000)},
      {"2024-05-01T10:00:00.1234567Z", utcAt(2024, 5, 1, 10, 0, 0, 123456)},
      {"2024-05-01T12:00:00+02:00", utcAt(2024, 5, 1, 10)},
      {"2024-05-01T12:00:00+0200", utcAt(2024, 5, 1, 10)},
      {"2024-05-01T07:30:00-02:30", utcAt(2024, 5, 1, 10)},
      {"2024-05-01T12:00:00+02", utcAt(2024, 5, 1, 10)},
  };
  for (const auto& c : cases) EXPECT_EQ(parseIsoTime(c.text), c.time) << c.text;
}

TEST(IsoTimeTest, RefusesWhatIsNoDateTime) {
  // Nothing is repaired: February 30 does not roll into March, a leading blank is not trimmed, and
  // a year of five digits needs a sign.
  for (const std::string text :
       {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30T00:00:00Z", "2024-05-01T24:00:00Z",
        "2024-05-01T10:00:00ZZ", "2024-5-1", "2024-05-01T10", "2024-05-01T10:00:00.Z",
        "12345-01-01T00:00:00Z", " 2024-05-01T10:00:00Z"})
    EXPECT_EQ(parseIsoTime(text), std::nullopt) << text;
}

TEST(IsoTimeTest, ATimeWithoutAZoneIsLocal) {
  const auto local = parseIsoTime("2024-05-01T10:00:00");
  ASSERT_TRUE(local);
  // The expected moment is worked out in the zone of the machine, so the test holds wherever it
  // runs.
  const QDateTime expected(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime);
  EXPECT_EQ(*local, utcTimeOf(expected));
  EXPECT_EQ(parseIsoTime("2024-05-01"),
            utcTimeOf(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime)));
}

TEST(IsoTimeTest, LocalTextsHaveNoZoneAndReadBackToTheSameMoment) {
  struct Case {
    QTime clock;
    int micros;
    std::string text;
  };
  const std::vector<Case> cases{
      {QTime(14, 5, 9, 123), 0, "2025-01-31T14:05:09.123"},
      {QTime(14, 5, 9, 123), 456, "2025-01-31T14:05:09.123456"},
      {QTime(0, 0), 0, "2025-01-31T00:00:00.000"},
  };
  for (const auto& c : cases) {
    // QTime stops at milliseconds, so the rest is added afterwards: 123 ms and 456 µs give
    // .123456.
    const auto time =
        utcTimeOf(QDateTime(QDate(2025, 1, 31), c.clock, Qt::LocalTime)) + microseconds(c.micros);
    EXPECT_EQ(localIsoText(time), c.text);
    EXPECT_EQ(parseIsoTime(c.text), time) << c.text;
  }
}

}  // namespace
}  // namespace vesk::account
