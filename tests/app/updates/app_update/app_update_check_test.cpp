/*
 * Runs the update checker against an in-process server and checks three things: the verdict of a
 * check, when an offer is prompted, and when checks are scheduled. A test builds a CheckerFixture
 * with a scenario, runs a forced check, a tick or a prompt, and compares the result with the
 * state, the stored preferences, the log and the request count. serve() changes what the next
 * request gets. Hours pass by moving `*fixture.now`, so the order of the clock steps and checks
 * within a test decides its outcome.
 */
#include <gtest/gtest.h>

#include "app_update_checker_support.h"
#include "app_update_test_support.h"
#include "async/unhandled_errors.h"
#include "captured_log.h"
#include "event_loop.h"
#include "updates/app_update/app_update_preferences.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using testing::CheckerFixture;
using vesk::testing::await;
using vesk::testing::CapturedLog;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using Json = nlohmann::ordered_json;

// The publication time a manifest carries when offerOf is given none. The tests' later and earlier
// times lie one day to either side of it.
const QDateTime kPublished(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);

// Fields left out here are filled in by the server. A manifest older than one already seen is
// refused, so offers that follow another pass a later `published`; an equal time is accepted.
Json offerOf(std::int64_t build, bool important = false, const char* published = nullptr) {
  Json manifest{{"build", build}, {"version", "1.7.0"}, {"important", important}};
  if (published) manifest["published_at"] = published;
  return Json{{"manifest", manifest}};
}

// An empty result is reported as a failure, but the helper still returns a default: ASSERT cannot
// be used in a function that returns a value. `force` skips the twelve-hour rule.
AppUpdateCheckResult check(CheckerFixture& fixture, bool force = false) {
  const auto result = await(fixture.checker()->checkForUpdate(force));
  EXPECT_TRUE(result);
  return result.value_or(AppUpdateCheckResult{});
}

// Does what the scheduler does at each run and returns the delay it asks for until the next.
// Callers count prompts straight afterwards, hence the settling.
std::chrono::milliseconds tick(CheckerFixture& fixture) {
  const auto delay = await(fixture.checker()->runUpdateCheckTick());
  EXPECT_TRUE(delay);
  // A prompt starts without being waited for.
  fixture.settle();
  return delay.value_or(0ms);
}

AppUpdatePreferences preferencesOf(CheckerFixture& fixture) {
  // The fixture owns the store, so the deleter does nothing; the returned object must not outlive
  // the fixture.
  return AppUpdatePreferences(std::shared_ptr<foundation::SharedPreferences>(
      &fixture.store(), [](foundation::SharedPreferences*) {}));
}

TEST(AppUpdateCheckTest, AnOfferIsKeptWrittenDownAndOnOffer) {
  CheckerFixture fixture(offerOf(10700));
  CapturedLog log;
  const auto result = check(fixture);
  EXPECT_EQ(result.outcome, AppUpdateOutcome::offered);
  EXPECT_EQ(result.delay, 12h);
  ASSERT_TRUE(result.offer);
  EXPECT_EQ(result.offer->build, 10700);
  EXPECT_EQ(fixture.state().offer, result.offer);
  EXPECT_TRUE(log.has("app_update", "app update: 1.7.0 (10700) available"));
  const auto preferences = preferencesOf(fixture);
  EXPECT_EQ(preferences.lastCheck(), *fixture.now);
  EXPECT_EQ(preferences.seenPublishedAt(), kPublished);
  ASSERT_TRUE(preferences.offer());
  // The signed envelope is stored, not the parsed manifest, so the signature can be verified again
  // on reading.
  EXPECT_EQ(verifySignedEnvelope(*preferences.offer()), *result.offer);
  // Stored as integer milliseconds.
  EXPECT_EQ(fixture.store().getInt("app_update_last_check"), fixture.now->toMSecsSinceEpoch());

  fixture.serve(offerOf(10701, true, "2026-01-16T09:00:00Z"));
  // Forced, because the clock has not moved since the first check and an ordinary one would not be
  // due.
  EXPECT_EQ(check(fixture, true).outcome, AppUpdateOutcome::offered);
  EXPECT_TRUE(log.has("app_update", "app update: 1.7.0 (10701) available, marked important"));
  EXPECT_EQ(fixture.state().offer->build, 10701);
}

TEST(AppUpdateCheckTest, UpToDateClearsTheStoredOffer) {
  // The running build is set to 10699, so 10700 is an offer, while the equal 10699 served next is
  // not newer and counts as up to date.
  CheckerFixture fixture(offerOf(10700), "10699");
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  CapturedLog log;
  fixture.serve(offerOf(10699, false, "2026-01-16T09:00:00Z"));
  const auto result = check(fixture, true);
  EXPECT_EQ(result.outcome, AppUpdateOutcome::upToDate);
  EXPECT_EQ(result.delay, 12h);
  EXPECT_EQ(result.offer, std::nullopt);
  EXPECT_EQ(fixture.state().offer, std::nullopt);
  EXPECT_TRUE(log.has("app_update", "app update: up to date (10699 published, 10699 running)"));
  EXPECT_EQ(preferencesOf(fixture).offer(), std::nullopt);
  // The publication time is remembered for an up-to-date verdict too, so an older manifest would
  // be refused afterwards.
  EXPECT_EQ(preferencesOf(fixture).seenPublishedAt(), kPublished.addDays(1));
}

TEST(AppUpdateCheckTest, ARefusedManifestLeavesTheStoredOfferOnOffer) {
  CheckerFixture fixture(offerOf(10700));
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  // Each scenario has one thing wrong. The build 10800 is above the stored 10700, so a check that
  // missed the fault would show up as a new offer and not pass for the old one.
  const struct {
    Json scenario;
    const char* reason;
  } cases[] = {
      {Json{{"offer_fault", "signature"}}, "signature does not verify"},
      {Json{{"offer_fault", "unknown_key"}}, "key unknown-key is not trusted by this build"},
      {Json{{"manifest", {{"platform", "macos"}, {"build", 10800}}}},
       "1.7.0 (10800): platform macos"},
      {Json{{"manifest", {{"channel", "beta"}, {"build", 10800}}}},
       "1.7.0 (10800): channel beta, this build reads stable"},
      {Json{{"manifest", {{"build", 10800}, {"published_at", "2026-01-14T09:00:00Z"}}}},
       "1.7.0 (10800): older than a manifest already seen"},
      {Json{{"offer_text", "{\"key_id\": 1}"}}, "envelope fields are missing"},
  };
  for (const auto& item : cases) {
    CapturedLog log;
    fixture.serve(item.scenario);
    *fixture.now = fixture.now->addSecs(60);
    const auto result = check(fixture, true);
    // The verdict is about the fetched manifest, while the offer returned with it is still the
    // stored 10700.
    EXPECT_EQ(result.outcome, AppUpdateOutcome::refused) << item.reason;
    EXPECT_EQ(result.delay, 12h);
    ASSERT_TRUE(result.offer);
    EXPECT_EQ(result.offer->build, 10700);
    EXPECT_EQ(fixture.state().offer->build, 10700);
    EXPECT_TRUE(log.has("app_update", std::string("app update: manifest refused: ") + item.reason))
        << item.reason;
    // A refusal is a verdict and restarts the twelve hours. The clock moved 60 seconds before the
    // check, so an unchanged time would be noticed.
    EXPECT_EQ(preferencesOf(fixture).lastCheck(), *fixture.now);
  }
}

TEST(AppUpdateCheckTest, AnUnreachableManifestIsTriedAgainInAnHour) {
  CheckerFixture fixture(offerOf(10700));
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  // Kept to show that failures leave the last check where it was, unlike refusals.
  const auto checked = *fixture.now;
  // The server's errors, a body one byte over the cap of 16384 and a dropped connection all end
  // the same way: no verdict, and one hour to the next try.
  const struct {
    Json scenario;
    const char* text;
  } cases[] = {
      {Json{{"offer_status", 503}}, "HTTP 503"},
      {Json{{"offer_status", 404}}, "HTTP 404"},
      {Json{{"offer_text", std::string(16385, ' ')}}, "response larger than 16384 bytes"},
      {Json{{"offer_behaviour", "close"}}, "connection error"},
  };
  for (const auto& item : cases) {
    CapturedLog log;
    fixture.serve(item.scenario);
    *fixture.now = fixture.now->addSecs(60);
    const auto result = check(fixture, true);
    EXPECT_EQ(result.outcome, AppUpdateOutcome::failed) << item.text;
    EXPECT_EQ(result.delay, 1h);
    EXPECT_EQ(result.offer->build, 10700);
    EXPECT_TRUE(
        log.has("app_update", std::string("app update: manifest unavailable (") + item.text + ")"))
        << item.text;
    EXPECT_EQ(preferencesOf(fixture).lastCheck(), checked);
  }
  // A body of exactly the cap is read (and refused for what it is, not for its size).
  fixture.serve(Json{{"offer_text", std::string(16384, ' ')}});
  // Spaces are no envelope, so reading the whole body leads to a refusal; a size error would have
  // given `failed`.
  EXPECT_EQ(check(fixture, true).outcome, AppUpdateOutcome::refused);
}

// In hours from the first check: at 11 the next is 1 hour off, and only the forced one fetches and
// becomes the last check. At 10 that last check lies in the future, which counts as due. At 22
// exactly 12 hours have passed, which is enough. That makes four requests.
TEST(AppUpdateCheckTest, TheCheckIsDueTwelveHoursAfterTheLastVerdict) {
  CheckerFixture fixture(offerOf(10700));
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  EXPECT_EQ(fixture.offerRequests(), 1);
  *fixture.now = fixture.now->addSecs(11 * 3600);
  auto result = check(fixture);
  EXPECT_EQ(result.outcome, AppUpdateOutcome::notDue);
  EXPECT_EQ(result.delay, 1h);
  EXPECT_EQ(result.offer->build, 10700);
  EXPECT_EQ(fixture.offerRequests(), 1);
  // Asked for by the user, it fetches.
  EXPECT_EQ(check(fixture, true).outcome, AppUpdateOutcome::offered);
  EXPECT_EQ(fixture.offerRequests(), 2);
  // A clock that went back does not hold the check back.
  *fixture.now = fixture.now->addSecs(-3600);
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  *fixture.now = fixture.now->addSecs(12 * 3600);
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  EXPECT_EQ(fixture.offerRequests(), 4);
}

TEST(AppUpdateCheckTest, AnOfferThatIsNotUtf8IsRefused) {
  // The byte 0xff occurs in no valid UTF-8 text, so the body travels as base64 inside the JSON
  // scenario.
  CheckerFixture fixture(
      Json{{"offer_base64", QByteArray("{\"key_id\": \"\xff\"}").toBase64().toStdString()}});
  CapturedLog log;
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::refused);
  EXPECT_TRUE(log.has("app_update", "app update: manifest refused: not UTF-8"));
}

TEST(AppUpdateCheckTest, WithoutABuildNumberNothingIsChecked) {
  // "12x" shows that the whole text must be a number, not just its beginning, and "0" that zero
  // counts as no build number.
  for (const auto* build : {"", "abc", "0", "12x"}) {
    CheckerFixture fixture(offerOf(10700), build);
    CapturedLog log;
    // The tick still returns a delay, so the schedule goes on, while a manual check reports
    // failure; neither sends a request.
    EXPECT_EQ(await(fixture.checker()->runUpdateCheckTick()), 12h);
    EXPECT_EQ(await(fixture.checker()->manualUpdateCheck()), AppUpdateOutcome::failed);
    EXPECT_EQ(fixture.offerRequests(), 0);
    EXPECT_TRUE(log.has("app_update", "app update: no build number, not checking")) << build;
  }
}

TEST(AppUpdateCheckTest, AManualCheckWhileOneRunsAnswersNotDue) {
  // Built with `start` false so that firstDelay can be set before restart() copies it into the
  // settings. With an hour to the first scheduled check, only the manual ones run here.
  CheckerFixture fixture(Json{{"offer_behaviour", "stall"}}, "10603", {}, false);
  fixture.firstDelay = 1h;
  fixture.restart("10603");
  fixture.connect(true);
  bool done = false;
  std::optional<AppUpdateOutcome> first;
  // The coroutine uses the lambda's captures after its first suspension, so `run` and the locals
  // must live until `done` is true.
  auto run = [&]() -> QCoro::Task<void> {
    first = co_await fixture.checker()->manualUpdateCheck();
    done = true;
  };
  foundation::runDetached(run());
  // The stalled request keeps the first check open; waiting for `checking` makes sure that the
  // second call really overlaps it.
  ASSERT_TRUE(spinUntil([&] { return fixture.state().checking; }));
  EXPECT_EQ(await(fixture.checker()->manualUpdateCheck()), AppUpdateOutcome::notDue);
  EXPECT_TRUE(fixture.state().checking);
  // A disconnect cancels the request in flight: the first check fails.
  CapturedLog log;
  fixture.connect(false);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_EQ(first, AppUpdateOutcome::failed);
  EXPECT_FALSE(fixture.state().checking);
  EXPECT_TRUE(log.has("app_update", "app update: manifest unavailable (cancelled)"))
      << log.allText();
}

TEST(AppUpdateCheckTest, AManualCheckThatFindsAnOfferPromptsWithoutTheRule) {
  CheckerFixture fixture(offerOf(10700));
  auto preferences = preferencesOf(fixture);
  // The build is skipped beforehand, which would silence a scheduled check; a prompt after a
  // manual check must come all the same.
  await(preferences.setSkippedBuild(10700));
  EXPECT_EQ(await(fixture.checker()->manualUpdateCheck()), AppUpdateOutcome::offered);
  ASSERT_TRUE(spinUntil([&] { return fixture.view.prompts.size() == 1; }));
  EXPECT_EQ(fixture.view.prompts[0].build, 10700);
  fixture.serve(offerOf(10603));
  EXPECT_EQ(await(fixture.checker()->manualUpdateCheck()), AppUpdateOutcome::upToDate);
  fixture.serve(Json{{"offer_status", 500}});
  EXPECT_EQ(await(fixture.checker()->manualUpdateCheck()), AppUpdateOutcome::failed);
  // Prompts start without being waited for, so a wrong one after the last two checks needs time to
  // appear.
  spinFor(50ms);
  EXPECT_EQ(fixture.view.prompts.size(), 1u);
}

TEST(AppUpdatePromptTest, AnOrdinaryOfferIsPromptedOnceADayAndNeverWhenSkipped) {
  CheckerFixture fixture(offerOf(10700));
  EXPECT_EQ(tick(fixture), 12h);
  ASSERT_EQ(fixture.view.prompts.size(), 1u);
  EXPECT_EQ(fixture.store().getInt("app_update_prompted_build"), 10700);
  EXPECT_EQ(fixture.store().getInt("app_update_prompted_at"), fixture.now->toMSecsSinceEpoch());

  // Within 24 hours: no prompt, whichever check runs.
  *fixture.now = fixture.now->addSecs(11 * 3600);
  // At 11 hours the check is not due, and the delay is what is left of the twelve.
  EXPECT_EQ(tick(fixture), 1h);
  *fixture.now = fixture.now->addSecs(12 * 3600);
  // At 23 hours the check is due and finds the offer again, but the last prompt is less than a day
  // old.
  tick(fixture);
  EXPECT_EQ(fixture.view.prompts.size(), 1u);
  // The first check after the 24 hours prompts again.
  *fixture.now = fixture.now->addSecs(3600);
  // At 24 hours the last check is only an hour old, so nothing is fetched: the prompt comes from
  // the stored offer. The prompt rule is therefore applied on ticks that are not due as well.
  tick(fixture);
  EXPECT_EQ(fixture.view.prompts.size(), 2u);

  // Skipped: never again for that build; a newer build is prompted by the first check that finds
  // it.
  fixture.view.answer = AppUpdateChoice::skip;
  // Called directly, it ignores the daily limit: this third prompt comes at the same clock time as
  // the second.
  await(fixture.checker()->promptForUpdate());
  EXPECT_EQ(fixture.store().getInt("app_update_skipped_build"), 10700);
  *fixture.now = fixture.now->addDays(3);
  // Three days are past both the twelve and the 24 hours, so only the skip can be holding the
  // prompt back.
  tick(fixture);
  EXPECT_EQ(fixture.view.prompts.size(), 3u);
  fixture.serve(offerOf(10701, false, "2026-01-16T09:00:00Z"));
  *fixture.now = fixture.now->addSecs(13 * 3600);
  // The skip names build 10700 alone, so 10701 is prompted; 13 hours make the check due that finds
  // it.
  tick(fixture);
  ASSERT_EQ(fixture.view.prompts.size(), 4u);
  EXPECT_EQ(fixture.view.prompts.back().build, 10701);
}

// Importance overrides both the skip and the daily limit, and is held back only by a prompt
// earlier in the same run. That memory goes with the checker and is not in the store, which
// restart() keeps.
TEST(AppUpdatePromptTest, AnImportantOfferIsPromptedOncePerRunEvenWhenSkipped) {
  CheckerFixture fixture(offerOf(10700, true));
  auto preferences = preferencesOf(fixture);
  await(preferences.setSkippedBuild(10700));
  tick(fixture);
  EXPECT_EQ(fixture.view.prompts.size(), 1u);
  *fixture.now = fixture.now->addDays(2);
  tick(fixture);
  EXPECT_EQ(fixture.view.prompts.size(), 1u);
  // The next run of the app prompts again, at its first check.
  fixture.restart("10603");
  tick(fixture);
  EXPECT_EQ(fixture.view.prompts.size(), 2u);
}

TEST(AppUpdatePromptTest, ATapOutsideRecordsNoSkipAndOneDialogAtATime) {
  CheckerFixture fixture(offerOf(10700));
  EXPECT_EQ(check(fixture).outcome, AppUpdateOutcome::offered);
  CapturedLog log;
  fixture.view.answer = std::nullopt;
  // Keeps the dialog open after it is recorded, so the second call meets one still showing and has
  // to return without adding another.
  fixture.view.holdDialog = true;
  bool closed = false;
  auto prompt = [&]() -> QCoro::Task<void> {
    co_await fixture.checker()->promptForUpdate();
    closed = true;
  };
  foundation::runDetached(prompt());
  ASSERT_TRUE(spinUntil([&] { return fixture.view.prompts.size() == 1; }));
  await(fixture.checker()->promptForUpdate());
  EXPECT_EQ(fixture.view.prompts.size(), 1u);
  // Closes the dialog with no answer, as a tap outside does. Nothing is recorded, so the same
  // build can be prompted again below.
  fixture.view.holdDialog = false;
  ASSERT_TRUE(spinUntil([&] { return closed; }));
  EXPECT_EQ(fixture.store().getInt("app_update_skipped_build"), std::nullopt);
  EXPECT_FALSE(log.contains("app update: 1.7.0 (10700) skipped"));
  fixture.view.answer = AppUpdateChoice::skip;
  await(fixture.checker()->promptForUpdate());
  EXPECT_TRUE(log.has("app_update", "app update: 1.7.0 (10700) skipped"));
}

TEST(AppUpdatePromptTest, WithoutANavigatorNothingIsPromptedOrWrittenDown) {
  CheckerFixture fixture(offerOf(10700));
  fixture.view.view->hasNavigator = [] { return false; };
  tick(fixture);
  EXPECT_TRUE(fixture.view.prompts.empty());
  // A prompt that was never shown must not be written down, or it would hold back the real one for
  // a day.
  EXPECT_EQ(fixture.store().getInt("app_update_prompted_build"), std::nullopt);
  fixture.view.view->hasNavigator = [] { return true; };
  // The other way a dialog can be unavailable: a navigator exists, but there is no function to
  // show it.
  fixture.view.view->showUpdateDialog = nullptr;
  await(fixture.checker()->promptForUpdate());
  EXPECT_EQ(fixture.store().getInt("app_update_prompted_build"), std::nullopt);
}

TEST(AppUpdateScheduleTest, ChecksOnlyWhileConnectedAndStopsOnDisconnect) {
  CheckerFixture fixture(offerOf(10700));
  // Without a connection no first check may start, whatever its delay.
  spinFor(200ms);
  EXPECT_EQ(fixture.offerRequests(), 0);
  EXPECT_FALSE(fixture.checker()->scheduler().enabled());
  fixture.connect(true);
  ASSERT_TRUE(spinUntil([&] { return fixture.view.prompts.size() == 1; }));
  // Refers into the checker of the current container, so it is valid only until a restart.
  const auto& scheduler = fixture.checker()->scheduler();
  // The next run is planned after the tick has ended, which can be later than its prompt.
  ASSERT_TRUE(spinUntil([&] { return scheduler.hasPendingRun(); }));
  EXPECT_EQ(scheduler.pendingDelay(), 12h);
  fixture.connect(false);
  ASSERT_TRUE(spinUntil([&] { return !scheduler.enabled(); }));
  EXPECT_FALSE(scheduler.hasPendingRun());
}

TEST(AppUpdateScheduleTest, FirstChecksComeTwoToFiveMinutesAfterConnecting) {
  foundation::ProviderContainer container;
  // A container without overrides gives the provider's own values, where the fixture puts in
  // shorter ones. The base of 120 seconds plus a spread of up to 180 gives two to five minutes.
  const auto settings = container.read(appUpdateSettingsProvider);
  EXPECT_EQ(settings.firstDelayBase, 120s);
  EXPECT_EQ(settings.firstDelaySpread, 180s);
  EXPECT_TRUE(settings.contentHost.starts_with("https://"));
  EXPECT_EQ(settings.keys, trustedUpdateKeys());
  EXPECT_EQ(settings.disconnectLimit, 5s);
  EXPECT_EQ(settings.reconnectLimit, 30s);
  EXPECT_EQ(settings.cleanUpRetry, 60s);
  EXPECT_EQ(appUpdateManifestUrl("https://content.test"),
            "https://content.test/app/windows/stable/MANIFEST");
}

}  // namespace
}  // namespace vesk::updates
