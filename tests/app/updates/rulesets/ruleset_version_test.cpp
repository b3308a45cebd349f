/*
 * Pins down which texts parseRulesetVersion accepts and how isNewerRulesetVersion orders them.
 * Accepted texts become instants with microsecond precision, others give nullopt, and the
 * comparison works on those instants rather than on the spelling.
 */
#include <gtest/gtest.h>

#include "updates/rulesets/ruleset_version.h"

namespace vesk::updates {
namespace {

using namespace std::chrono;

// Builds the expected instant in UTC; a bare date means midnight, as the time parts default to
// zero.
RulesetInstant at(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0, int us = 0) {
  return RulesetInstant(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) +
                        seconds(s) + microseconds(us));
}

// 2024 is a leap year and 2023 is not, so 29 February reads in one and is refused in the other.
TEST(RulesetVersionTest, ReadsDatesThatExist) {
  EXPECT_EQ(parseRulesetVersion("2024-02-29"), at(2024, 2, 29));
  EXPECT_EQ(parseRulesetVersion("2025-01-15"), at(2025, 1, 15));
  for (const char* text :
       {"2023-02-29", "2024-13-01", "2024-04-00", "2024-02-30", "2024-04-31", "2024-00-10"})
    EXPECT_EQ(parseRulesetVersion(text), std::nullopt) << text;
}

TEST(RulesetVersionTest, ReadsUtcDateTimes) {
  EXPECT_EQ(parseRulesetVersion("2024-02-29T00:00:00Z"), at(2024, 2, 29));
  EXPECT_EQ(parseRulesetVersion("2025-03-01T10:20:30Z"), at(2025, 3, 1, 10, 20, 30));
  EXPECT_EQ(parseRulesetVersion("2025-03-01T10:20:30.5Z"), at(2025, 3, 1, 10, 20, 30, 500000));
  // Digits beyond microseconds are cut, not rounded: .123456789 gives 123456, where rounding would
  // give 123457.
  EXPECT_EQ(parseRulesetVersion("2025-03-01T10:20:30.123456789Z"),
            at(2025, 3, 1, 10, 20, 30, 123456));
  // The date-time form is read as written, without a round-trip check.
  EXPECT_EQ(parseRulesetVersion("2024-02-30T00:00:00Z"), at(2024, 3, 1));
}

// Near misses count as unreadable too: a zero offset in place of Z, lower-case letters,
// surrounding spaces, missing seconds or full-width digits.
TEST(RulesetVersionTest, RefusesOtherForms) {
  for (const char* text : {"", "2024-02-29T00:00:00+00:00", " 2024-02-29", "2024-02-29 ",
                           "2024/02/29", "20240229", "2024-2-29", "2024-02-29T00:00:00",
                           "2024-02-29t00:00:00z", "v1", "2024-02-29T00:00Z", "２０２４-02-29"})
    EXPECT_EQ(parseRulesetVersion(text), std::nullopt) << text;
}

TEST(RulesetVersionTest, NewerMeansStrictlyLater) {
  // Both spellings name the same midnight, so neither is newer than the other; a single
  // millisecond more is enough.
  EXPECT_EQ(parseRulesetVersion("2025-03-01"), parseRulesetVersion("2025-03-01T00:00:00Z"));
  EXPECT_FALSE(isNewerRulesetVersion("2025-03-01", "2025-03-01T00:00:00Z"));
  EXPECT_FALSE(isNewerRulesetVersion("2025-03-01T00:00:00Z", "2025-03-01"));
  EXPECT_TRUE(isNewerRulesetVersion("2025-03-01T00:00:00.001Z", "2025-03-01"));
  EXPECT_FALSE(isNewerRulesetVersion("2025-02-28", "2025-03-01"));
  // Against a version that does not read, any readable version is newer; an unreadable one never.
  EXPECT_TRUE(isNewerRulesetVersion("2000-01-01", "latest"));
  EXPECT_FALSE(isNewerRulesetVersion("latest", "2000-01-01"));
}

}  // namespace
}  // namespace vesk::updates
