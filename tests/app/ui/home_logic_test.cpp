/*
 * Checks the functions that turn connection, account, location, traffic and layout values into
 * what the home screen shows, without opening a window. Table-driven suites pair an input with its
 * expected output, and plain tests cover cases that need several steps or fields. An `OrbState` is
 * built from the connection and latency first, and the account verdict is then applied on top of
 * it. `MeasuredHeight` keeps state between calls, so there the order of calls matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "account/plan/plan_texts.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "ui/home/home_layout.h"
#include "ui/home/location_card_model.h"
#include "ui/home/location_texts.h"
#include "ui/home/orb_state.h"
#include "ui/notifications/notice_content.h"

namespace vesk::ui {
namespace {

using foundation::AsyncValue;
using Status = ShellConnectionStatus;

// Loads the texts on the first call and keeps them in a static, so later calls return the same
// object without waiting and the reference stays valid.
const i18n::AppTexts& english() {
  static const auto texts = testing::await(i18n::loadAppTexts(i18n::AppLocale::en));
  return *texts;
}

AsyncValue<Status> data(Status status) { return AsyncValue<Status>::data(status); }

// One row of the table. `name` becomes the test's suffix, so it must be unique and hold only ASCII
// letters, digits and underscores.
struct OrbCase {
  const char* name;
  AsyncValue<Status> connection;
  int latency;
  OrbState expected;
};

class OrbStateTest : public ::testing::TestWithParam<OrbCase> {};

TEST_P(OrbStateTest, FirstMatchingRowWins) {
  // Comparing the printed form covers the tint, the label and the five flags at once, and a
  // mismatch shows as readable text.
  EXPECT_EQ(orbStateFor(GetParam().connection, GetParam().latency, english()).toText(),
            GetParam().expected.toText());
}

// A connected core with latency 0 still reads "Connecting…" with the ring, but can be pressed; a
// latency of 45 turns it into "Connected", and so does `kLatencyCap`, since a timed-out test is
// still a finished one. While disconnecting, the old latency of 45 does not bring "Connected"
// back. Flags left out of a row take the defaults of `OrbState`.
INSTANTIATE_TEST_SUITE_P(
    Table, OrbStateTest,
    ::testing::Values(
        OrbCase{"disconnected",
                data(Status::disconnected),
                0,
                {.tint = OrbTint::disconnected, .label = "Tap to connect", .enabled = true}},
        OrbCase{"connecting",
                data(Status::connecting),
                0,
                {.tint = OrbTint::connecting, .label = "Connecting…", .ring = true}},
        OrbCase{"connectedNotMeasured",
                data(Status::connected),
                0,
                {.tint = OrbTint::connecting,
                 .label = "Connecting…",
                 .ring = true,
                 .enabled = true,
                 .connected = true}},
        OrbCase{
            "connected",
            data(Status::connected),
            45,
            {.tint = OrbTint::connected, .label = "Connected", .enabled = true, .connected = true}},
        OrbCase{
            "connectedTimedOut",
            data(Status::connected),
            kLatencyCap,
            {.tint = OrbTint::connected, .label = "Connected", .enabled = true, .connected = true}},
        OrbCase{"disconnecting",
                data(Status::disconnecting),
                45,
                {.tint = OrbTint::connecting, .label = "Disconnecting…", .ring = true}},
        OrbCase{"loading",
                AsyncValue<Status>::loading(),
                0,
                {.tint = OrbTint::disconnected, .label = "Starting…", .dimmed = true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrbStateTest, ACoreErrorShowsItsMessageAndStaysPressable) {
  const auto failed = AsyncValue<Status>::failure(
      std::make_exception_ptr(std::runtime_error("the core went away")));
  const auto state = orbStateFor(failed, 0, english());
  EXPECT_EQ(state.tint, OrbTint::error);
  EXPECT_TRUE(state.enabled);
  EXPECT_FALSE(state.ring || state.connected || state.blocked || state.dimmed);
  EXPECT_FALSE(state.label.empty());
}

// Pins the exact text because the table above compares states through it: a field dropped from
// `toText` would go unnoticed there.
TEST(OrbStateTest, PrintsAsTheRecordForm) {
  EXPECT_EQ(orbStateFor(data(Status::connected), 45, english()).toText(),
            "OrbState(OrbTint.connected, \"Connected\", ring: false, enabled: true, dimmed: false, "
            "connected: true, blocked: false)");
}

struct VerdictCase {
  const char* name;
  Status status;
  int latency;
  account::AccountState verdict;
  bool blocked;
  std::string label;
};

class AccountVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(AccountVerdictTest, BlocksOnlyWhileNothingIsUpOrStarting) {
  const auto& c = GetParam();
  // The verdict works on a finished state: an expired account turns "Tap to connect" into
  // "Subscription expired" on a disconnected core, but leaves "Connected" alone on one that is up
  // with latency 45.
  const auto state =
      applyAccountVerdict(orbStateFor(data(c.status), c.latency, english()), c.verdict, english());
  EXPECT_EQ(state.blocked, c.blocked);
  EXPECT_EQ(state.label, c.label);
  // A blocked orb stays pressable, but has neither the ring nor the connected flag, so it cannot
  // pass for a running connection.
  if (c.blocked) {
    EXPECT_EQ(state.tint, OrbTint::error);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.ring || state.connected);
  }
}

const account::AccountState kExpired = account::AccountExpired{};
const account::AccountState kUnavailable = account::AccountUnavailable{.code = "ACCOUNT_SUSPENDED"};

INSTANTIATE_TEST_SUITE_P(
    Table, AccountVerdictTest,
    ::testing::Values(
        VerdictCase{"activeDisconnected", Status::disconnected, 0, account::AccountActive{}, false,
                    "Tap to connect"},
        VerdictCase{"expiredDisconnected", Status::disconnected, 0, kExpired, true,
                    "Subscription expired"},
        VerdictCase{"unavailableDisconnected", Status::disconnected, 0, kUnavailable, true,
                    "Account unavailable"},
        VerdictCase{"expiredConnected", Status::connected, 45, kExpired, false, "Connected"},
        VerdictCase{"expiredConnectedNotMeasured", Status::connected, 0, kExpired, false,
                    "Connecting…"},
        VerdictCase{"expiredConnecting", Status::connecting, 0, kExpired, false, "Connecting…"},
        VerdictCase{"expiredDisconnecting", Status::disconnecting, 0, kExpired, false,
                    "Disconnecting…"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LatencyCase {
  int latency;
  const char* text;
  const char* accessible;
  const char* role;
};

class LatencyTextTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(LatencyTextTest, ClassAndColour) {
  const auto shown = presentLatency(GetParam().latency, english());
  EXPECT_EQ(shown.text, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(shown.accessibleLabel, QString::fromUtf8(GetParam().accessible));
  EXPECT_EQ(shown.colorRole, QString::fromUtf8(GetParam().role));
}

// The rows sit on both sides of each limit: 0 and below is unmeasured, 1 to 299 is normal, 300 to
// 599 a warning, 600 and up danger. At 65000 the colour stays danger but the number gives way to
// "No response".
INSTANTIATE_TEST_SUITE_P(
    Table, LatencyTextTest,
    ::testing::Values(LatencyCase{0, "Measuring…", "Measuring latency", "textMuted"},
                      LatencyCase{-5, "Measuring…", "Measuring latency", "textMuted"},
                      LatencyCase{1, "1 ms", "Latency: 1 ms", "textSecondary"},
                      LatencyCase{45, "45 ms", "Latency: 45 ms", "textSecondary"},
                      LatencyCase{299, "299 ms", "Latency: 299 ms", "textSecondary"},
                      LatencyCase{300, "300 ms", "Latency: 300 ms", "warning"},
                      LatencyCase{599, "599 ms", "Latency: 599 ms", "warning"},
                      LatencyCase{600, "600 ms", "Latency: 600 ms", "danger"},
                      LatencyCase{64999, "64999 ms", "Latency: 64999 ms", "danger"},
                      LatencyCase{65000, "No response", "Latency test timed out", "danger"}));

// The display tag equals the raw tag, so any tidying seen in a title is done by the code under
// test.
ncore::OutboundInfo outboundOf(const std::string& type, const std::string& tag, int delay,
                               bool group = false) {
  ncore::OutboundInfo outbound;
  outbound.set_type(type);
  outbound.set_tag(tag);
  outbound.set_tagdisplay(tag);
  outbound.set_urltestdelay(delay);
  outbound.set_isgroup(group);
  return outbound;
}

// The title is the tag without `EXIT-` and the flag. The flag is two regional indicators, which
// count up from U+1F1E6 for A: U+1F1E9 is D and U+1F1EA is E, hence `DE`.
TEST(LocationCardTest, TheLocationInUseWithItsFlagAndLatency) {
  const auto content = activeLocationContent(
      outboundOf("vless", "EXIT-Frankfurt \U0001F1E9\U0001F1EA", 45), english());
  EXPECT_TRUE(content.live);
  EXPECT_EQ(content.title, "Frankfurt");
  EXPECT_EQ(content.subtitle, "");
  EXPECT_EQ(content.countryCode, "DE");
  EXPECT_EQ(content.latency.text, "45 ms");
  EXPECT_EQ(content.latency.colorRole, "textSecondary");
  EXPECT_EQ(content.accessibleName, "Current location: Frankfurt");
  // The fastest-server group: its mode is its label, so no subtitle; not measured yet.
  const auto fastest = activeLocationContent(outboundOf("urltest", "lowest", 0, true), english());
  EXPECT_EQ(fastest.title, "Fastest server");
  EXPECT_EQ(fastest.subtitle, "");
  EXPECT_EQ(fastest.latency.text, "Measuring…");
}

TEST(LocationCardTest, ThePlaceholderShowsThePickOrTheInvitation) {
  const auto none = placeholderLocationContent(std::nullopt, english());
  EXPECT_FALSE(none.live);
  EXPECT_EQ(none.title, "Select location");
  EXPECT_EQ(none.subtitle, "Tap to choose a location");
  EXPECT_EQ(none.countryCode, "");
  // The accessible name joins title and subtitle with a colon; with an empty subtitle, as for the
  // fastest server below, it is the title alone.
  EXPECT_EQ(none.accessibleName, "Select location: Tap to choose a location");
  const auto fastest = placeholderLocationContent(
      profiles::SelectedLocation{.label = "Fastest server", .mode = profiles::ExitMode::fastest},
      english());
  EXPECT_EQ(fastest.subtitle, "");
  EXPECT_EQ(fastest.accessibleName, "Fastest server");
  const auto rotating = placeholderLocationContent(
      profiles::SelectedLocation{
          .label = "Paris, FR", .countryCode = "FR", .mode = profiles::ExitMode::rotate},
      english());
  EXPECT_EQ(rotating.title, "Paris, FR");
  EXPECT_EQ(rotating.subtitle, "Auto rotate");
  EXPECT_EQ(rotating.countryCode, "FR");
  EXPECT_EQ(rotating.accessibleName, "Paris, FR: Auto rotate");
}

struct AmountCase {
  std::uint64_t bytes;
  const char* text;
};

class TrafficTextTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(TrafficTextTest, LargestBinaryUnitWithAtMostTwoDecimals) {
  EXPECT_EQ(formatDataAmount(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// The unit changes at a full 1024, so 1023 stays in bytes. Trailing zeros are dropped, and 1100 /
// 1024 = 1.074 rounds to 1.07. In the last row the product is taken before the halving; a grouped
// `(3 / 2)` would be 1 in integer arithmetic and give 1 PiB.
INSTANTIATE_TEST_SUITE_P(
    Table, TrafficTextTest,
    ::testing::Values(AmountCase{0, "0 B"}, AmountCase{1023, "1023 B"}, AmountCase{1024, "1 KiB"},
                      AmountCase{1536, "1.5 KiB"}, AmountCase{1100, "1.07 KiB"},
                      AmountCase{5ULL * 1024 * 1024 * 1024, "5 GiB"},
                      AmountCase{1024ULL * 1024 * 1024 * 1024 * 1024 * 3 / 2, "1.5 PiB"}));

TEST(TrafficTextTest, ARateIsPerSecondInEnglishDigitsWhateverTheLocale) {
  // The default locale is process-wide, so it is set to C again before later tests run.
  // `EXPECT_EQ` matters here: a failing `ASSERT_EQ` would return before that reset.
  QLocale::setDefault(QLocale(QLocale::Persian));
  EXPECT_EQ(formatDataRate(1536), "1.5 KiB/s");
  QLocale::setDefault(QLocale::c());
}

// Zero gives an empty label rather than "0", and 99 is the last count written out.
TEST(BadgeTest, CountBelowAHundredElseNinetyNinePlus) {
  EXPECT_EQ(badgeLabel(0), "");
  EXPECT_EQ(badgeLabel(7), "7");
  EXPECT_EQ(badgeLabel(99), "99");
  EXPECT_EQ(badgeLabel(100), "99+");
  EXPECT_EQ(badgeLabel(12345), "99+");
}

TEST(NoticeContentTest, ByKind) {
  // One notification is reused and changed step by step, so each block inherits what was set
  // before it.
  account::AppNotification n{
      .id = "a", .kind = account::NotificationKind::expiryReminder, .thresholdValue = 2};
  auto content = subscriptionNoticeContent(n, english());
  EXPECT_EQ(content.title, "Subscription expiring");
  EXPECT_EQ(content.body, "Your subscription expires in 2 day(s). Renew to stay connected.");
  EXPECT_EQ(content.severity, NotificationSeverity::warning);
  EXPECT_FALSE(content.actionLabel);

  // A missing threshold reads as 0 days; it stays empty for the kinds that follow.
  n.thresholdValue.reset();
  EXPECT_EQ(subscriptionNoticeContent(n, english()).body,
            "Your subscription expires in 0 day(s). Renew to stay connected.");

  n.kind = account::NotificationKind::renewalReminder;
  content = subscriptionNoticeContent(n, english());
  EXPECT_EQ(content.severity, NotificationSeverity::info);
  EXPECT_FALSE(content.actionLabel);

  n.kind = account::NotificationKind::subscriptionExpired;
  content = subscriptionNoticeContent(n, english());
  EXPECT_EQ(content.title, "Subscription expired");
  EXPECT_EQ(content.severity, NotificationSeverity::danger);
  EXPECT_EQ(content.actionLabel, "Renew");

  n.kind = account::NotificationKind::accountUnavailable;
  content = subscriptionNoticeContent(n, english());
  EXPECT_EQ(content.actionLabel, "View details");
  EXPECT_EQ(content.icon, "warning");
  EXPECT_EQ(severityColorRole(content.severity), "danger");
}

TEST(PlanDateTest, MediumDateOfTheLocale) {
  const QDateTime time(QDate(2025, 3, 7), QTime(12, 0));
  EXPECT_EQ(account::formatPlanDate(time, i18n::AppLocale::en), "Mar 7, 2025");
  EXPECT_EQ(account::formatPlanDate(time, i18n::AppLocale::zhCn), "2025年3月7日");
}

// ---- the connect panel's slots ----------------------------------------------------------------

TEST(HomeSlotsTest, TheOrbButtonIsCentredWhenEverythingFits) {
  // Half of 700 is 350 and the orb's slot starts 74 above it, at 276. The card follows 32 below
  // the slot: 276 + 200 + 32 = 508. The content height does not depend on the centring: 64 for the
  // inset, then 200 + 32 + 120 + 16 = 368, gives 432.
  const auto placed = placeHomeSlots(
      {.width = 400, .height = 700, .topInset = 64, .banner = 0, .orb = 200, .card = 120});
  EXPECT_DOUBLE_EQ(placed.orbY, 276);
  EXPECT_DOUBLE_EQ(placed.cardY, 508);
  EXPECT_DOUBLE_EQ(placed.contentHeight, 432);
}

TEST(HomeSlotsTest, AShortBoxMovesTheOrbUpButNotAboveTheInsetOrTheBanner) {
  // 500 high: centred top 176, but 176 + 368 > 500, so up by 44.
  auto placed = placeHomeSlots({.height = 500, .topInset = 64, .orb = 200, .card = 120});
  EXPECT_DOUBLE_EQ(placed.orbY, 132);
  // 380 high: it would go above the inset.
  placed = placeHomeSlots({.height = 380, .topInset = 64, .orb = 200, .card = 120});
  // The centred top would be 190 - 74 = 116, and fitting 368 into 380 would need 12, so the
  // inset's 64 wins and the content is taller than the box.
  EXPECT_DOUBLE_EQ(placed.orbY, 64);
  EXPECT_DOUBLE_EQ(placed.contentHeight, 64 + 368);
  // A 90 px banner: the orb stays 16 px under it; the content grows by the banner.
  placed = placeHomeSlots({.height = 380, .topInset = 64, .banner = 90, .orb = 200, .card = 120});
  // The banner starts 8 below the inset. Its bottom at 162 plus the gap of 16 gives 178, which
  // replaces the inset as the orb's upper limit.
  EXPECT_DOUBLE_EQ(placed.bannerY, 72);
  EXPECT_DOUBLE_EQ(placed.orbY, 64 + 8 + 90 + 16);
  EXPECT_DOUBLE_EQ(placed.contentHeight, 178 + 368);
}

// `report` says whether an `apply` has to be scheduled, and `apply` says whether the height in use
// changed.
TEST(MeasuredHeightTest, OneRebuildAFrameAndNoneForJitter) {
  MeasuredHeight height;
  EXPECT_FALSE(height.measured());
  EXPECT_TRUE(height.report(432));
  // A second report in the same frame waits for the scheduled one.
  EXPECT_FALSE(height.report(440));
  // The latest report wins: 440 replaced 432 while the first was still pending, so one `apply`
  // covers both.
  EXPECT_TRUE(height.apply());
  EXPECT_EQ(height.measured(), 440);
  // A difference of 0.3 from 440 is dropped as jitter and leaves nothing to apply, while the step
  // of 1 to 441 below counts.
  EXPECT_FALSE(height.report(440.3));
  EXPECT_FALSE(height.apply());
  EXPECT_EQ(height.measured(), 440);
  EXPECT_TRUE(height.report(441));
  EXPECT_TRUE(height.apply());
  EXPECT_EQ(height.measured(), 441);
}

}  // namespace
}  // namespace vesk::ui
