/*
 * Checks when a scheduled check may prompt for an offered build, given what is remembered about
 * earlier prompts. Each row pairs an offer with bookkeeping and the expected answer, and one
 * parameterised body passes both to the rule together with a fixed current time. Because no clock
 * is read, the rows on either side of the 24-hour limit give the same result on every run.
 */
#include <gtest/gtest.h>

#include "updates/app_update/update_prompt_rule.h"

namespace vesk::updates {
namespace {

const QDateTime kNow(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC);

AppUpdateManifest offer(std::int64_t build, bool important) {
  AppUpdateManifest made;
  made.build = build;
  made.important = important;
  return made;
}

struct PromptCase {
  const char* name;
  AppUpdateManifest offer;
  PromptBookkeeping bookkeeping;
  bool prompts;
};

void PrintTo(const PromptCase& item, std::ostream* out) { *out << item.name; }

// The bookkeeping columns are the last prompt's time, its build, the build prompted in this run
// and the skipped build. An ordinary offer stays silent 86340 seconds after a prompt for the same
// build but prompts at 86400; a missing or future time does not silence it. An important offer
// ignores both that wait and a skip, and is silent only when this run already prompted for the
// same build.
const PromptCase kCases[] = {
    {"NeverPrompted", offer(120, false), {}, true},
    {"PromptedAnHourAgo",
     offer(120, false),
     {kNow.addSecs(-3600), 120, std::nullopt, std::nullopt},
     false},
    {"Prompted23h59Ago",
     offer(120, false),
     {kNow.addSecs(-(24 * 3600 - 60)), 120, std::nullopt, std::nullopt},
     false},
    {"Prompted24hAgo",
     offer(120, false),
     {kNow.addSecs(-24 * 3600), 120, std::nullopt, std::nullopt},
     true},
    {"PromptedInTheFuture",
     offer(120, false),
     {kNow.addSecs(3600), 120, std::nullopt, std::nullopt},
     true},
    {"PromptedWithoutTime",
     offer(120, false),
     {std::nullopt, 120, std::nullopt, std::nullopt},
     true},
    {"OlderBuildPrompted",
     offer(121, false),
     {kNow.addSecs(-3600), 120, std::nullopt, std::nullopt},
     true},
    {"Skipped", offer(120, false), {std::nullopt, std::nullopt, std::nullopt, 120}, false},
    {"OlderBuildSkipped", offer(121, false), {std::nullopt, std::nullopt, std::nullopt, 120}, true},
    {"PromptedThisRunNotImportant",
     offer(120, false),
     {std::nullopt, std::nullopt, 120, std::nullopt},
     true},
    {"ImportantSkipped", offer(120, true), {std::nullopt, std::nullopt, std::nullopt, 120}, true},
    {"ImportantPromptedAnHourAgo",
     offer(120, true),
     {kNow.addSecs(-3600), 120, std::nullopt, std::nullopt},
     true},
    {"ImportantPromptedThisRun", offer(120, true), {kNow.addSecs(-3600), 120, 120, 120}, false},
    {"ImportantOtherBuildThisRun",
     offer(121, true),
     {std::nullopt, std::nullopt, 120, std::nullopt},
     true},
};

class PromptRuleTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptRuleTest, DecidesWhetherAScheduledCheckPrompts) {
  const auto& item = GetParam();
  EXPECT_EQ(shouldPromptForOffer(item.offer, kNow, item.bookkeeping), item.prompts);
}

INSTANTIATE_TEST_SUITE_P(Rules, PromptRuleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::updates
