#include <gtest/gtest.h>

#include <QFile>

#include "app_update_checker_support.h"
#include "captured_log.h"
#include "event_loop.h"
#include "qt_printers.h"

// The whole update against the stand-ins: the offer from the stand-in content host, the download
// with its progress, the digest check, the stand-in installer started with its exact arguments,
// which starts the app again (the relaunch probe, a run of the real checker) with "--updated" and
// "--reconnect"; that run reports "Updated to" and reconnects.
namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using testing::CheckerFixture;
using vesk::testing::await;
using vesk::testing::CapturedLog;
using vesk::testing::spinUntil;
using Json = nlohmann::ordered_json;

QStringList linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// `results_` is separate from the checker's own folder, so the report stays readable for the whole
// test.
class AppUpdateEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    result_ = results_.filePath("result.json");
    qputenv("VESK_STANDIN_RELAUNCH", VESK_UPDATE_RELAUNCH_PROBE);
    qputenv("VESK_STANDIN_INSTALLER_DELAY_MS", "0");
    qputenv("VESK_PROBE_RESULT", result_.toUtf8());
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so the variables that `update` sets are
    // cleared here as well; otherwise they would carry over into later tests.
    for (const char* name :
         {"VESK_STANDIN_RELAUNCH", "VESK_STANDIN_INSTALLER_DELAY_MS", "VESK_PROBE_RESULT",
          "VESK_PROBE_PREFERENCES", "VESK_PROBE_UPDATES", "VESK_PROBE_BUILD", "VESK_PROBE_VERSION"})
      qunsetenv(name);
  }
  // Offers build 10700 (1.7.0) to build 10603, installs it while connected, and waits for the
  // relaunched app's report; `installed` is the build the relaunched app runs.
  Json update(const std::string& installed, bool connected = true) {
    CheckerFixture fixture(Json{{"manifest", {{"version", "1.7.0"}, {"build", 10700}}},
                                {"installer", {{"standin", true}, {"pad_to", 2 * 1048576 + 1000}}}},
                           "10603", {}, false);
    // The fixture was made without a checker, so these values are in place before `restart` builds
    // one.
    fixture.connection->up = connected;
    // An hour keeps the scheduled first check out of the test, so the single prompt awaited below
    // comes from the manual check.
    fixture.firstDelay = 1h;
    fixture.restart("10603");
    qputenv("VESK_PROBE_PREFERENCES", fixture.store().path().toUtf8());
    qputenv("VESK_PROBE_UPDATES", fixture.updates().toUtf8());
    qputenv("VESK_PROBE_BUILD", QByteArray::fromStdString(installed));
    qputenv("VESK_PROBE_VERSION", installed == "10700" ? "1.7.0" : "1.6.3");

    CapturedLog log;
    EXPECT_EQ(await(fixture.checker()->manualUpdateCheck()), AppUpdateOutcome::offered);
    EXPECT_TRUE(spinUntil([&] { return fixture.view.prompts.size() == 1; }));
    await(fixture.checker()->downloadAndInstallUpdate(fixture.view.prompts[0]));
    EXPECT_TRUE(log.contains("app update: installer started for 1.7.0 (10700); exiting"))
        << log.allText();
    EXPECT_EQ(fixture.view.quits, 1);
    int progress = 0;
    for (const auto& state : fixture.states)
      if (state.phase && std::holds_alternative<UpdateDownloading>(*state.phase)) ++progress;
    // The installer is 2098152 bytes, so progress at 0, 1 and 2 whole megabytes gives the three
    // states.
    EXPECT_GE(progress, 3);
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(result_); }, 20s));
    // Read now, because the folder holding the log is deleted with `fixture` when this function
    // returns.
    installLog_ = linesOf(fixture.updates() + "/install.log");
    QFile file(result_);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // With exceptions turned off, bad JSON gives a discarded value, which the tests check before
    // they read any field.
    return Json::parse(file.readAll().toStdString(), nullptr, false);
  }

  QTemporaryDir results_;
  QString result_;
  QStringList installLog_;
};

TEST_F(AppUpdateEndToEndTest, TheUpdatedAppReportsTheUpdateAndReconnects) {
  const auto result = update("10700");
  ASSERT_FALSE(result.is_discarded());
  // Entry 0 of the log is skipped; entries 1 to 5 are the fixed switches and entry 6 is the log
  // path, whose temporary folder differs from run to run.
  EXPECT_EQ(installLog_.mid(1, 5), (QStringList{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                                "/VESKUPDATE=1", "/VESKRECONNECT=true"}));
  EXPECT_TRUE(installLog_.value(6).startsWith("/LOG=") &&
              installLog_.value(6).endsWith("/updates/install.log"));
  EXPECT_EQ(result["arguments"], Json::parse(R"(["--updated", "--reconnect"])"));
  EXPECT_EQ(result["attemptBefore"], 10700);
  EXPECT_EQ(result["attemptAfter"], nullptr);
  EXPECT_EQ(result["toast"], "Updated to 1.7.0.");
  EXPECT_EQ(result["reconnects"], 1);
  const auto log = result["log"].dump();
  EXPECT_NE(log.find("app update: now running 1.7.0 (10700)"), std::string::npos) << log;
  EXPECT_NE(log.find("app update: reconnecting after the update"), std::string::npos) << log;
}

// The relaunched app still runs 10603 while the recorded attempt is for 10700, and this mismatch
// is what gets reported as a failed install.
TEST_F(AppUpdateEndToEndTest, AnInstallThatDidNotTakeIsReportedWithoutReconnecting) {
  const auto result = update("10603", false);
  ASSERT_FALSE(result.is_discarded());
  EXPECT_EQ(result["arguments"], Json::parse(R"(["--updated"])"));
  EXPECT_EQ(result["toast"], "");
  EXPECT_EQ(result["reconnects"], 0);
  EXPECT_EQ(result["messages"],
            Json::parse(R"(["The update didn't install: Vesk VPN is still on 1.6.3. Try again )"
                        R"(later, or get the latest version from your account page."])"));
  EXPECT_NE(
      result["warnings"].dump().find("app update: the install did not finish; still on 10603"),
      std::string::npos);
  // The recorded attempt is cleared after a failed install too, not just after a successful one.
  EXPECT_EQ(result["attemptAfter"], nullptr);
}

}  // namespace
}  // namespace vesk::updates
