/*
 * Drives `downloadAndInstallUpdate` through its good path and the ways it can stop. Each test
 * takes a checker from `offered`, with the offer already in its state, then runs the install
 * either to its end or detached, so that the test can act while the download hangs. Results are
 * read from the published phases, the log, the files left in the updates folder, the recorded
 * attempt build and the counts of disconnects, reconnects and quits. The installer and the app it
 * relaunches are separate processes, so their traces are polled for.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app_update_checker_support.h"
#include "async/unhandled_errors.h"
#include "captured_log.h"
#include "event_loop.h"
#include "qt_printers.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using testing::CheckerFixture;
using vesk::testing::await;
using vesk::testing::CapturedLog;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using Json = nlohmann::ordered_json;

constexpr std::int64_t kMegabyte = 1048576;
// The stand-in installer, padded so the download takes several whole megabytes.
const std::int64_t kInstallerSize = 3 * kMegabyte + 12345;

// `fault` names the way the content host spoils the installer download. The path's last part,
// setup.exe, becomes the file name in the updates folder.
Json installerScenario(const char* fault = "none") {
  return Json{{"manifest", {{"build", 10700}, {"installer", {{"path", "app/windows/setup.exe"}}}}},
              {"installer", {{"standin", true}, {"pad_to", kInstallerSize}}},
              {"installer_fault", fault}};
}

QStringList linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Hidden files are included so that a leftover cannot go unseen, and sorting by name lets the
// result be compared with a fixed list. A folder that does not exist gives an empty list.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The checker with the offer of `scenario` on offer, connected, and the stand-in installer's own
// relaunch going to a script that records it.
class AppUpdateInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relaunch_ = scripts_.filePath("relaunch");
    QFile script(relaunch_);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its arguments one per line to a file beside itself, named after it with
    // ".args" added. That file appearing is the sign that the app was started again.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    // Closing writes out the buffered text before the script can be run.
    script.close();
    QFile::setPermissions(relaunch_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("VESK_STANDIN_RELAUNCH", relaunch_.toUtf8());
    qputenv("VESK_STANDIN_INSTALLER_DELAY_MS", "0");
  }
  void TearDown() override {
    qunsetenv("VESK_STANDIN_RELAUNCH");
    qunsetenv("VESK_STANDIN_INSTALLER_DELAY_MS");
  }

  // Gives back a fixture whose state holds an offer, which `install` and `installAndWait`
  // dereference without a check.
  std::unique_ptr<CheckerFixture> offered(const Json& scenario, bool connected = true) {
    auto fixture = std::make_unique<CheckerFixture>(scenario);
    fixture->connection->up = connected;
    fixture->connect(connected);
    const auto result = await(fixture->checker()->checkForUpdate(true));
    EXPECT_TRUE(result && result->offer);
    // The scheduled check's prompt is over before the test goes on, so that a dialog the test
    // closes is its own.
    fixture->settle();
    return fixture;
  }
  // Starts the install without waiting for it.
  void install(CheckerFixture& fixture) {
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame. Captures would live in the lambda object, which is gone once
    // `install` returns while the download is still running.
    auto run = [](std::shared_ptr<AppUpdateChecker> checker,
                  AppUpdateManifest offer) -> QCoro::Task<void> {
      co_await checker->downloadAndInstallUpdate(std::move(offer));
    };
    foundation::runDetached(run(fixture.checker(), *fixture.state().offer));
  }
  void installAndWait(CheckerFixture& fixture) {
    await(fixture.checker()->downloadAndInstallUpdate(*fixture.state().offer));
  }
  static bool phaseIs(CheckerFixture& fixture, const std::optional<AppUpdatePhase>& phase) {
    return fixture.state().phase == phase;
  }

  QTemporaryDir scripts_;
  QString relaunch_;
};

TEST_F(AppUpdateInstallTest, DownloadsChecksDisconnectsStartsTheInstallerAndQuits) {
  auto fixture = offered(installerScenario());
  CapturedLog log;
  // The download goes to setup.exe.part, then becomes setup.exe.
  QStringList seenWhileDownloading;
  // Looks at the folder just once, at the first state with bytes received, when the partial file
  // must already be there under its temporary name.
  fixture->onState = [&](const AppUpdateState& state) {
    const auto* downloading = state.phase ? std::get_if<UpdateDownloading>(&*state.phase) : nullptr;
    if (downloading && downloading->received > 0 && seenWhileDownloading.isEmpty())
      seenWhileDownloading = entries(fixture->updates());
  };
  installAndWait(*fixture);
  EXPECT_EQ(seenWhileDownloading, (QStringList{"setup.exe.part"}));

  // Phases: the download in whole megabytes, the check, the install.
  std::vector<AppUpdatePhase> phases;
  // States without a phase are skipped and neighbours with the same phase are merged, since a
  // state can be published again for some other change.
  for (const auto& state : fixture->states)
    if (state.phase && (phases.empty() || phases.back() != *state.phase))
      phases.push_back(*state.phase);
  // Six is the least possible: downloads at 0, 1, 2 and 3 megabytes, then the check and the
  // install.
  ASSERT_GE(phases.size(), 6u);
  EXPECT_EQ(phases.front(), (AppUpdatePhase{UpdateDownloading{0, kInstallerSize}}));
  std::int64_t lastMegabyte = -1;
  // Covers the downloads after the first one and leaves out the last two phases. With six phases,
  // `i` runs from 1 to 3. Adding 2 to `i` avoids subtracting from an unsigned size.
  for (std::size_t i = 1; i + 2 < phases.size(); ++i) {
    const auto* downloading = std::get_if<UpdateDownloading>(&phases[i]);
    ASSERT_TRUE(downloading);
    EXPECT_EQ(downloading->total, kInstallerSize);
    // Whole-number division makes this a test that no megabyte is reported twice in this range.
    EXPECT_GT(downloading->received / kMegabyte, lastMegabyte);
    lastMegabyte = downloading->received / kMegabyte;
  }
  // 3158073 / 1048576 is 3 in whole numbers, so the last progress shown is the third megabyte.
  EXPECT_EQ(lastMegabyte, 3);
  EXPECT_EQ(phases[phases.size() - 2], AppUpdatePhase{UpdateVerifying{}});
  EXPECT_EQ(phases.back(), AppUpdatePhase{UpdateInstalling{}});

  EXPECT_EQ(fixture->connection->aborts, 1);
  EXPECT_EQ(fixture->view.quits, 1);
  EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), 10700);
  EXPECT_TRUE(log.has("app_update", "app update: downloading 1.7.0 (10700)"));
  EXPECT_TRUE(log.has("app_update", "app update: installer started for 1.7.0 (10700); exiting"));

  // The installer got exactly its switches, and started the app again to reconnect.
  const QString installLog = fixture->updates() + "/install.log";
  // The install log is read after the relaunch has left its arguments, since the installer goes on
  // in its own process after the awaited call has returned.
  ASSERT_TRUE(spinUntil([&] { return !linesOf(relaunch_ + ".args").isEmpty(); }));
  EXPECT_EQ(linesOf(installLog).mid(1, 6),
            (QStringList{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/VESKUPDATE=1",
                         "/VESKRECONNECT=true", "/LOG=" + installLog}));
  EXPECT_EQ(linesOf(relaunch_ + ".args"), (QStringList{"--updated", "--reconnect"}));
  EXPECT_EQ(entries(fixture->updates()), (QStringList{"install.log", "setup.exe"}));
  // Masks out three permission bits and expects none of them set: others may neither read nor
  // write the folder, and the group may not write to it. Group reading is not checked.
  EXPECT_EQ(QFileInfo(fixture->updates()).permissions() &
                (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther),
            QFileDevice::Permissions());
}

TEST_F(AppUpdateInstallTest, WithoutAConnectionTheInstallerIsToldNotToReconnect) {
  auto fixture = offered(installerScenario(), false);
  installAndWait(*fixture);
  ASSERT_TRUE(spinUntil([&] { return !linesOf(relaunch_ + ".args").isEmpty(); }));
  EXPECT_TRUE(linesOf(fixture->updates() + "/install.log").contains("/VESKRECONNECT=false"));
  EXPECT_EQ(linesOf(relaunch_ + ".args"), (QStringList{"--updated"}));
}

TEST_F(AppUpdateInstallTest, ASecondPressAndACheckDuringTheDownloadChangeNothing) {
  auto fixture = offered(installerScenario("stall"));
  install(*fixture);
  // The "stall" fault keeps the download open, so once the request has been seen the install stays
  // busy until the test ends it.
  ASSERT_TRUE(spinUntil([&] { return fixture->installerRequests() == 1; }));
  // This await ends although the first download still hangs, so a second call returns without
  // joining the first.
  await(fixture->checker()->downloadAndInstallUpdate(*fixture->state().offer));
  // Leaves time for a wrongly sent second request to reach the host before the count is checked.
  spinFor(50ms);
  EXPECT_EQ(fixture->installerRequests(), 1);
  // A check that finds nothing new leaves the offer being installed.
  fixture->serve(Json{{"manifest", {{"build", 10603}}}});
  EXPECT_EQ(await(fixture->checker()->checkForUpdate(true))->outcome, AppUpdateOutcome::upToDate);
  EXPECT_EQ(fixture->state().offer->build, 10700);
  // Ends the stalled download, so that the detached install is not still waiting on it when the
  // fixture goes away.
  fixture->checker()->cancelUpdateDownload();
  ASSERT_TRUE(spinUntil([&] { return !fixture->state().phase; }));
}

TEST_F(AppUpdateInstallTest, CancelDuringTheDownloadGoesBackToTheOffer) {
  auto fixture = offered(installerScenario("stall"));
  CapturedLog log;
  install(*fixture);
  ASSERT_TRUE(spinUntil([&] { return fixture->installerRequests() == 1; }));
  fixture->checker()->cancelUpdateDownload();
  ASSERT_TRUE(spinUntil([&] { return log.contains("app update: download cancelled"); }));
  // A cancel by the user leaves no phase at all, unlike a lost connection, which ends in
  // `UpdateFailed`. The offer stays, so the install can be started again.
  EXPECT_EQ(fixture->state().phase, std::nullopt);
  EXPECT_EQ(fixture->state().offer->build, 10700);
  EXPECT_TRUE(entries(fixture->updates()).isEmpty());
  EXPECT_EQ(fixture->view.quits, 0);
}

TEST_F(AppUpdateInstallTest, ADisconnectDuringTheDownloadFailsIt) {
  auto fixture = offered(installerScenario("stall"));
  CapturedLog log;
  install(*fixture);
  ASSERT_TRUE(spinUntil([&] { return fixture->installerRequests() == 1; }));
  fixture->connect(false);
  ASSERT_TRUE(spinUntil([&] { return !isBusyPhase(fixture->state().phase); }));
  EXPECT_EQ(fixture->state().phase, AppUpdatePhase{UpdateFailed{UpdateFailure::download}});
  // The log calls this cancelled too, since losing the connection aborts the transfer; the phase
  // is what tells it apart from a cancel by the user.
  EXPECT_TRUE(log.has("app_update", "app update: download failed (cancelled)"));
  EXPECT_TRUE(entries(fixture->updates()).isEmpty());
}

TEST_F(AppUpdateInstallTest, ABrokenDownloadIsNeverStartedAndLeavesNoPart) {
  // The sizes in the messages come from `kInstallerSize`: 3 * 1048576 + 12345 = 3158073, and
  // "short" delivers one byte less. A transfer that breaks off or runs over the size counts as
  // `download`; one that completes with the wrong content or length counts as `damaged`.
  const struct {
    const char* fault;
    const char* log;
    UpdateFailure kind;
  } cases[] = {
      {"oversize", "app update: download failed (response larger than 3158073 bytes)",
       UpdateFailure::download},
      {"truncate", "app update: download failed (connection error)", UpdateFailure::download},
      {"missing", "app update: download failed (HTTP 404)", UpdateFailure::download},
      {"digest", "app update: downloaded installer refused: does not match its digest",
       UpdateFailure::damaged},
      {"short", "app update: downloaded installer refused: 3158072 bytes, expected 3158073",
       UpdateFailure::damaged},
  };
  for (const auto& item : cases) {
    // Each case has its own fixture, so the counts and the updates folder start out empty.
    auto fixture = offered(installerScenario(item.fault));
    CapturedLog log;
    installAndWait(*fixture);
    EXPECT_EQ(fixture->state().phase, AppUpdatePhase{UpdateFailed{item.kind}}) << item.fault;
    EXPECT_TRUE(log.contains(item.log)) << item.fault << "\n" << log.allText();
    EXPECT_TRUE(entries(fixture->updates()).isEmpty()) << item.fault;
    EXPECT_EQ(fixture->view.quits, 0);
    // The file is refused before the disconnect, so a bad download does not cost the user the
    // connection.
    EXPECT_EQ(fixture->connection->aborts, 0);
    EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), std::nullopt);
    // Closing the dialog clears the failure.
    await(fixture->checker()->promptForUpdate());
    EXPECT_EQ(fixture->state().phase, std::nullopt);
  }
}

TEST_F(AppUpdateInstallTest, AnInstallerSwappedDuringTheDisconnectIsNotStarted) {
  auto fixture = offered(installerScenario());
  CapturedLog log;
  const QString installer = fixture->updates() + "/setup.exe";
  // This runs after the downloaded file has passed its check and before it is started, so the swap
  // is caught just when the file is checked again after the disconnect.
  fixture->connection->duringAbort = [&] {
    QFile file(installer);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites seven bytes in place. The length stays the same, so the size check cannot notice
    // and the digest has to.
    file.seek(100);
    file.write("swapped");
  };
  installAndWait(*fixture);
  EXPECT_EQ(fixture->state().phase, AppUpdatePhase{UpdateFailed{UpdateFailure::damaged}});
  EXPECT_TRUE(
      log.has("app_update", "app update: downloaded installer refused: does not match its digest"));
  EXPECT_FALSE(log.contains("app update: installer started for 1.7.0 (10700); exiting"));
  EXPECT_TRUE(entries(fixture->updates()).isEmpty());
  EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), std::nullopt);
  // The connection was already taken down for the install, so refusing the file has to bring it
  // back.
  EXPECT_EQ(fixture->connection->reconnects, 1);
  EXPECT_EQ(fixture->view.quits, 0);
  // Gives a wrongly started installer time to relaunch the app; without the wait, the missing file
  // would prove nothing.
  spinFor(200ms);
  EXPECT_FALSE(QFile::exists(relaunch_ + ".args"));
}

TEST_F(AppUpdateInstallTest, AnInstallerThatCannotStartFailsTheLaunchAndReconnects) {
  // Two bytes of text pass the size and digest checks but are no program, so the failure comes at
  // the start itself. The scenario sets no path, so the file has the host's own default name.
  auto fixture = offered(Json{{"manifest", {{"build", 10700}}}, {"installer", {{"text", "MZ"}}}});
  CapturedLog log;
  installAndWait(*fixture);
  EXPECT_EQ(fixture->state().phase, AppUpdatePhase{UpdateFailed{UpdateFailure::launch}});
  EXPECT_TRUE(
      log.has("app_update", "app update: the installer did not start (InstallerStartError)"));
  // No attempt stays recorded, so the next run has no failed install to report.
  EXPECT_EQ(fixture->store().getInt("app_update_attempt_build"), std::nullopt);
  EXPECT_EQ(fixture->connection->aborts, 1);
  EXPECT_EQ(fixture->connection->reconnects, 1);
  EXPECT_TRUE(fixture->connection->up);
  // The installer stays in the folder here, unlike one refused as damaged, which is removed.
  EXPECT_EQ(entries(fixture->updates()), (QStringList{"VeskVPN-setup.exe"}));
  EXPECT_EQ(fixture->view.quits, 0);
}

TEST_F(AppUpdateInstallTest, ADisconnectThatDoesNotEndInTimeIsLoggedAndTheInstallGoesOn) {
  auto fixture = offered(installerScenario());
  CapturedLog log;
  // Longer than the install waits for the disconnect, as the logged TimeoutError shows. The
  // timeout is not a failure of the update: the installer is started and the app quits.
  fixture->connection->abortTakes = 600ms;
  installAndWait(*fixture);
  EXPECT_TRUE(
      log.has("app_update", "app update: disconnecting before the install failed (TimeoutError)"));
  EXPECT_TRUE(log.contains("app update: installer started for 1.7.0 (10700); exiting"));
  EXPECT_EQ(fixture->view.quits, 1);
  // The disconnect goes on past its limit; it ends while the fixture is still there.
  ASSERT_TRUE(spinUntil([&] { return !fixture->connection->up; }));
}

}  // namespace
}  // namespace vesk::updates
