/*
 * Checks what a start of the app says and does after an update attempt, and how it treats leftover
 * installer files and a stored offer. Tests put their state in a CheckerFixture, call restart()
 * with a running build and launch arguments, and read the result from the log, the view, the
 * toast, the store and the reconnect count. That state must be in place before restart(), which is
 * the start under test. Expected effects are polled for on the event loop, and absent ones get a
 * fixed time to show up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "account/notices/in_app_notification_controller.h"
#include "app_update_checker_support.h"
#include "captured_log.h"
#include "event_loop.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using testing::CheckerFixture;
using vesk::testing::await;
using vesk::testing::CapturedLog;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using Json = nlohmann::ordered_json;

// A failed ASSERT returns from this helper only, so the calling test still goes on after it.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("x");
}

std::string toastOf(CheckerFixture& fixture) {
  return fixture.container()
      .read(account::inAppNotificationControllerProvider)
      ->message()
      .toStdString();
}

// A start of the app with `attempt` stored, the running build and the launch arguments given.
std::unique_ptr<CheckerFixture> startWith(std::optional<std::int64_t> attempt, std::string build,
                                          std::vector<std::string> arguments,
                                          const Json& scenario = Json::object()) {
  auto fixture = std::make_unique<CheckerFixture>(scenario, "", std::vector<std::string>{}, false);
  // Awaited so the attempt is stored before restart() runs; without a value the key is left unset.
  if (attempt) await(fixture->store().setInt("app_update_attempt_build", *attempt));
  fixture->restart(std::move(build), std::move(arguments));
  return fixture;
}

TEST(AppUpdateStartTest, AnAttemptAboveTheRunningBuildDidNotInstall) {
  CapturedLog log;
  // The attempted 120 is above the running 119, so the --updated argument does not count as an
  // install.
  auto fixture = startWith(120, "119", {"--updated", "--reconnect"});
  ASSERT_TRUE(spinUntil([&] { return !fixture->view.messages.empty(); }));
  EXPECT_TRUE(log.has("app_update",
                      "app update: the install did not finish; still on 119 (Inno Setup log: "
                      "updates\\install.log)"));
  EXPECT_EQ(fixture->view.messages[0],
            (std::pair<std::string, std::string>{
                "The update didn't install",
                "Vesk VPN is still on 1.6.3. Try again later, or get the latest version from your "
                "account page."}));
  EXPECT_EQ(fixture->view.frames, 1);
  // With the attempt cleared, the second start below cannot show this message again.
  EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), std::nullopt);
  // The launch asked for --reconnect, but an update that did not install brings no reconnect.
  EXPECT_EQ(fixture->connection->reconnects, 0);
  // Reported once: the next start has nothing to say.
  fixture->restart("119", {"--updated", "--reconnect"});
  spinFor(200ms);
  EXPECT_EQ(fixture->view.messages.size(), 1u);
}

TEST(AppUpdateStartTest, AnAttemptReachedIsInstalledAndReconnectsOnlyWhenAsked) {
  // 120 equals the attempt and 121 is past it; both count as installed.
  for (const auto* build : {"120", "121"}) {
    CapturedLog log;
    auto fixture = startWith(120, build, {"--updated"});
    ASSERT_TRUE(spinUntil([&] {
      return log.contains(std::string("app update: now running 1.6.3 (") + build + ")");
    }));
    EXPECT_EQ(toastOf(*fixture), "Updated to 1.6.3.");
    EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), std::nullopt);
    spinFor(50ms);
    EXPECT_EQ(fixture->connection->reconnects, 0);
    EXPECT_TRUE(fixture->view.messages.empty());
  }
  CapturedLog log;
  // No --updated here: a stored attempt of 120 reached by build 120 is proof enough of the
  // install.
  auto fixture = startWith(120, "120", {"--reconnect"});
  ASSERT_TRUE(spinUntil([&] { return fixture->connection->reconnects == 1; }));
  EXPECT_TRUE(log.has("app_update", "app update: reconnecting after the update"));
  EXPECT_EQ(toastOf(*fixture), "Updated to 1.6.3.");
}

TEST(AppUpdateStartTest, TheInstallersWordAloneIsEnoughAndWithoutItNothingIsSaid) {
  {
    CapturedLog log;
    auto fixture = startWith(std::nullopt, "121", {"--updated"});
    ASSERT_TRUE(spinUntil([&] { return log.contains("app update: now running 1.6.3 (121)"); }));
    EXPECT_EQ(toastOf(*fixture), "Updated to 1.6.3.");
  }
  CapturedLog log;
  // With no attempt and no --updated there is no sign of an update, so --reconnect alone does
  // nothing.
  auto fixture = startWith(std::nullopt, "121", {"--reconnect"});
  spinFor(200ms);
  EXPECT_EQ(log.count("app_update"), 0) << log.allText();
  EXPECT_EQ(toastOf(*fixture), "");
  EXPECT_EQ(fixture->connection->reconnects, 0);
  EXPECT_EQ(fixture->view.frames, 0);
}

TEST(AppUpdateStartTest, AConnectionAlreadyOnItsWayIsNotConnectedTwice) {
  CapturedLog log;
  auto fixture =
      std::make_unique<CheckerFixture>(Json::object(), "", std::vector<std::string>{}, false);
  // Set between construction and restart(), which is why startWith() does not fit here; the start
  // then meets a connection that does not settle as disconnected.
  fixture->connection->settlesDisconnected = false;
  await(fixture->store().setInt("app_update_attempt_build", 120));
  fixture->restart("120", {"--updated", "--reconnect"});
  ASSERT_TRUE(spinUntil([&] { return log.contains("app update: now running 1.6.3 (120)"); }));
  spinFor(100ms);
  EXPECT_EQ(fixture->connection->reconnects, 0);
  EXPECT_FALSE(log.contains("app update: reconnecting after the update"));
}

TEST(AppUpdateStartTest, WithoutABuildNumberNothingIsReportedAndTheAttemptStays) {
  CapturedLog log;
  // An empty build cannot be compared with 120, so the attempt stays for a later start.
  auto fixture = startWith(120, "", {"--updated"});
  ASSERT_TRUE(spinUntil([&] { return log.contains("app update: no build number, not checking"); }));
  spinFor(100ms);
  EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), 120);
  EXPECT_EQ(toastOf(*fixture), "");
}

TEST(AppUpdateStartTest, TheUpdatesFolderKeepsOnlyTheInstallersLog) {
  auto fixture =
      std::make_unique<CheckerFixture>(Json::object(), "", std::vector<std::string>{}, false);
  const QString updates = fixture->updates();
  ASSERT_TRUE(QDir().mkpath(updates));
  touch(updates + "/setup.exe");
  touch(updates + "/setup.exe.part");
  touch(updates + "/install.log");
  fixture->restart("121");
  // The whole list is compared, so both setup files must be gone and install.log kept.
  ASSERT_TRUE(spinUntil(
      [&] { return QDir(updates).entryList(QDir::Files) == QStringList{"install.log"}; }));
}

TEST(AppUpdateStartTest, AStoredOfferStillValidIsOnOfferAgain) {
  auto fixture = std::make_unique<CheckerFixture>(Json{{"manifest", {{"build", 10700}}}});
  ASSERT_EQ(await(fixture->checker()->checkForUpdate(true))->outcome, AppUpdateOutcome::offered);
  // 10603 is below the stored 10700, so the offer still applies.
  fixture->restart("10603");
  ASSERT_TRUE(spinUntil([&] { return !fixture->states.empty() && fixture->state().offer; }));
  EXPECT_EQ(fixture->state().offer->build, 10700);
  // Still the one request made by checkForUpdate(), so the offer came from the store.
  EXPECT_EQ(fixture->offerRequests(), 1);
  // Once the running build has it, the stored offer goes.
  fixture->restart("10700");
  spinFor(200ms);
  EXPECT_EQ(fixture->state().offer, std::nullopt);
  EXPECT_EQ(fixture->store().getString("app_update_offer"), std::nullopt);
}

}  // namespace
}  // namespace vesk::updates
