/*
 * Pins the JSON form of the rule-set state and how its reader treats bad input. A full state
 * survives encoding and parsing unchanged, while text that is not a JSON object is refused as a
 * whole. The rejected list is trimmed when a version is added, not when it is read.
 */
#include <gtest/gtest.h>

#include "updates/rulesets/ruleset_state.h"

namespace vesk::updates {
namespace {

QDateTime utc(const char* text) { return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC(); }

TEST(RulesetStateTest, WritesMembersInOrderAndOnlyWhenSet) {
  // The rejected list is written even when empty, unlike the two optional members.
  EXPECT_EQ(encodeRulesetState({}), R"({"rejected":[]})");
  const RulesetState state{.pending = "2025-03-01",
                           .rejected = {"2025-01-01", "2025-02-01"},
                           .lastCheck = utc("2025-03-02T10:11:12.345Z")};
  EXPECT_EQ(encodeRulesetState(state),
            R"({"pending":"2025-03-01","rejected":["2025-01-01","2025-02-01"],)"
            R"("last_check":"2025-03-02T10:11:12.345Z"})");
  EXPECT_EQ(parseRulesetState(encodeRulesetState(state)), state);
  EXPECT_EQ(rulesetTimeText(utc("2025-03-02T10:11:12Z")), "2025-03-02T10:11:12.000Z");
}

TEST(RulesetStateTest, SkipsMembersOfAnotherType) {
  // Bad values drop out singly: 1 and null leave the list, while "a" and "b" keep their order.
  const auto state = parseRulesetState(
      R"({"pending": 5, "rejected": ["a", 1, null, "b"], "last_check": "yesterday"})");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->pending, std::nullopt);
  EXPECT_EQ(state->rejected, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(state->lastCheck, std::nullopt);
  EXPECT_EQ(parseRulesetState(R"({"rejected": "x"})")->rejected, std::vector<std::string>{});
  // A time with an offset is converted to UTC.
  EXPECT_EQ(parseRulesetState(R"({"last_check": "2025-03-02T12:00:00+02:00"})")->lastCheck,
            utc("2025-03-02T10:00:00Z"));
  EXPECT_FALSE(parseRulesetState("[1]"));
  EXPECT_FALSE(parseRulesetState("{oops"));
}

TEST(RulesetStateTest, RejectedVersionsKeepTheLastFive) {
  RulesetState state;
  state.rejected = {"1", "2", "3", "4", "5", "6", "7"};
  // Seven read from disk stay seven until the next addition.
  EXPECT_EQ(parseRulesetState(encodeRulesetState(state))->rejected.size(), 7u);
  // Eight entries would be three too many, so "1", "2" and "3" go from the front.
  state = addRejectedVersion(state, "8");
  EXPECT_EQ(state.rejected, (std::vector<std::string>{"4", "5", "6", "7", "8"}));
  // A version already listed moves to the end instead of appearing twice, so nothing else is
  // pushed out.
  state = addRejectedVersion(state, "5");
  EXPECT_EQ(state.rejected, (std::vector<std::string>{"4", "6", "7", "8", "5"}));
  state.pending = "p";
  EXPECT_EQ(addRejectedVersion(state, "9").pending, "p");
}

}  // namespace
}  // namespace vesk::updates
