/*
 * Pins down how launch arguments become a pair of flags, and how the updated flag, a stored
 * attempt and the running build number combine into one outcome. The first test calls the parser
 * on literal lists; the second runs a single body over a table. A new outcome case therefore needs
 * only another row with its own name.
 */
#include <gtest/gtest.h>

#include "updates/app_update/update_launch_flags.h"

namespace vesk::updates {
namespace {

TEST(UpdateLaunchFlagsTest, EachFlagIsOneExactArgument) {
  EXPECT_EQ(UpdateLaunchFlags::of({}), (UpdateLaunchFlags{false, false}));
  EXPECT_EQ(UpdateLaunchFlags::of({"--updated", "--reconnect"}), (UpdateLaunchFlags{true, true}));
  EXPECT_EQ(UpdateLaunchFlags::of({"vesk://import/x", "--reconnect"}),
            (UpdateLaunchFlags{false, true}));
  // A value suffix, different letter case or a leading space each prevents a match, so a prefix or
  // case-insensitive comparison would fail here.
  EXPECT_EQ(UpdateLaunchFlags::of({"--updated=1", "--Reconnect", " --updated"}),
            (UpdateLaunchFlags{false, false}));
  EXPECT_EQ(foundation::textOf(UpdateLaunchFlags{true, false}),
            "UpdateLaunchFlags(updated: true, reconnect: false)");
}

struct OutcomeCase {
  const char* name;
  bool updated;
  std::optional<std::int64_t> attempt;
  std::int64_t running;
  UpdateAttemptOutcome outcome;
};

void PrintTo(const OutcomeCase& item, std::ostream* out) { *out << item.name; }

// A stored attempt decides alone: 120 against running 119 is notInstalled even with the updated
// flag set, and 120 against 120 is installed without it. The flag matters only in the rows with no
// attempt.
const OutcomeCase kCases[] = {
    {"AttemptAboveRunning", false, 120, 119, UpdateAttemptOutcome::notInstalled},
    {"AttemptAboveRunningUpdated", true, 120, 119, UpdateAttemptOutcome::notInstalled},
    {"AttemptReached", false, 120, 120, UpdateAttemptOutcome::installed},
    {"AttemptPassed", true, 120, 121, UpdateAttemptOutcome::installed},
    {"NoAttemptUpdated", true, std::nullopt, 121, UpdateAttemptOutcome::installed},
    {"Nothing", false, std::nullopt, 121, UpdateAttemptOutcome::none},
};

class UpdateAttemptOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(UpdateAttemptOutcomeTest, ComparesTheAttemptWithTheRunningBuild) {
  const auto& item = GetParam();
  EXPECT_EQ(updateAttemptOutcome({item.updated, false}, item.attempt, item.running), item.outcome);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, UpdateAttemptOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::updates
