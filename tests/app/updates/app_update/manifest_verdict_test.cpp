/*
 * Checks acceptManifest() with a table of manifests, running builds and last seen publication
 * times. One parameterised test runs once per row and compares the whole verdict, including the
 * reason of a refusal. A last test pins the printed form of verdicts.
 */
#include <gtest/gtest.h>

#include "updates/app_update/manifest_verdict.h"

namespace vesk::updates {
namespace {

// Must stand above kCases: both are initialised at start-up in order of declaration, and the rows
// use this time.
const QDateTime kPublished(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);

AppUpdateManifest manifest(std::string platform, std::string channel, std::int64_t build) {
  AppUpdateManifest made;
  made.platform = std::move(platform);
  made.channel = std::move(channel);
  made.version = "1.2.0";
  made.build = build;
  made.publishedAt = kPublished;
  return made;
}

// lastSeen without a value means no manifest was seen before. name becomes part of the test's
// name, so it must be unique and made of letters and digits.
struct VerdictCase {
  const char* name;
  AppUpdateManifest manifest;
  std::int64_t running;
  std::optional<QDateTime> lastSeen;
  ManifestVerdict verdict;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const VerdictCase& item, std::ostream* out) { *out << item.name; }

// Build 120 is offered to 119 but not to 120 or 121. Platform names are compared with case. A
// manifest published at the last seen second passes, while one published a second earlier is
// refused.
const VerdictCase kCases[] = {
    {"NewerBuild", manifest("windows", "stable", 120), 119, std::nullopt, ManifestOffer{}},
    {"SameBuild", manifest("windows", "stable", 120), 120, std::nullopt, ManifestUpToDate{}},
    {"OlderBuild", manifest("windows", "stable", 120), 121, std::nullopt, ManifestUpToDate{}},
    {"OtherPlatform", manifest("macos", "stable", 120), 119, std::nullopt,
     ManifestRefused{"platform macos"}},
    {"PlatformCase", manifest("Windows", "stable", 120), 119, std::nullopt,
     ManifestRefused{"platform Windows"}},
    {"OtherChannel", manifest("windows", "beta", 120), 119, std::nullopt,
     ManifestRefused{"channel beta, this build reads stable"}},
    {"SameSecondAsSeen", manifest("windows", "stable", 120), 119, kPublished, ManifestOffer{}},
    {"SecondBeforeSeen", manifest("windows", "stable", 120), 119, kPublished.addSecs(1),
     ManifestRefused{"older than a manifest already seen"}},
    {"AfterSeenUpToDate", manifest("windows", "stable", 120), 120, kPublished.addSecs(-1),
     ManifestUpToDate{}},
    // The platform is judged before the time.
    {"PlatformBeforeTime", manifest("linux", "stable", 120), 119, kPublished.addSecs(1),
     ManifestRefused{"platform linux"}},
};

class ManifestVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ManifestVerdictTest, JudgesTheManifestForTheRunningBuild) {
  const auto& item = GetParam();
  EXPECT_EQ(acceptManifest(item.manifest, item.running, item.lastSeen), item.verdict);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, ManifestVerdictTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestVerdictTextTest, VerdictsPrintAsTheirFamily) {
  EXPECT_EQ(foundation::textOf(ManifestVerdict(ManifestRefused{"platform macos"})),
            "ManifestVerdict.refused(reason: platform macos)");
  // An offer carries no reason, so its brackets stay empty.
  EXPECT_EQ(foundation::textOf(ManifestVerdict(ManifestOffer{})), "ManifestVerdict.offer()");
}

}  // namespace
}  // namespace vesk::updates
