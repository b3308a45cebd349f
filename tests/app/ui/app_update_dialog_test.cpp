// The update dialog and the about screen's update row over the real checker, against the stand-in
// content host in this process (through a real forward proxy) and the stand-in installer: the
// offer, the download with its progress, the check, the installer's start; the row's states and
// its manual check's toasts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "account/notices/in_app_notification_controller.h"
#include "app_update_checker_support.h"
#include "async/unhandled_errors.h"
#include "event_loop.h"
#include "qml_harness.h"
#include "screen_items.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/update/app_update_dialog.h"
#include "ui/update/update_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;
using updates::testing::CheckerFixture;
using Json = nlohmann::ordered_json;

constexpr std::int64_t kMegabyte = 1048576;

// The default installer is padded to 3158073 bytes, just over 3 MB, so the dialog shows 3 MB and
// the download passes through several progress steps. Build 10700 is newer than the 10603 that
// open() starts with, which makes it an offer.
Json offerScenario(bool important = false,
                   Json installer = Json{{"standin", true}, {"pad_to", 3 * kMegabyte + 12345}}) {
  return Json{{"manifest", {{"version", "1.7.0"}, {"build", 10700}, {"important", important}}},
              {"installer", std::move(installer)}};
}

TEST(MegabytesForDisplayTest, RoundsHalvesUpAndNeverShowsLessThanOne) {
  // The boundary is half a megabyte: 1572863 bytes is one short of 1.5 MB and gives 1, while
  // 1572864 gives 2. Zero is still shown as 1.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 1},       {500000, 1},        {1048576, 1},     {1572863, 1},
      {1572864, 2}, {3 * kMegabyte, 3}, {157286400, 150}, {3 * kMegabyte + 524288, 4},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(megabytesForDisplay(bytes), shown) << bytes;
}

// The checker's container with the interface of the app update on it: the dialog layer on the
// root navigator and the about screen's update row, in a window of their own.
class UpdateViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relaunch_ = scripts_.filePath("relaunch");
    QFile script(relaunch_);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes its arguments, one per line, to a file named after itself plus ".args". That file is
    // how a test learns that the script was run.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    script.close();
    QFile::setPermissions(relaunch_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("VESK_STANDIN_RELAUNCH", relaunch_.toUtf8());
    qputenv("VESK_STANDIN_INSTALLER_DELAY_MS", "0");
  }
  void TearDown() override {
    // The order matters: the QML items go first, then the scope's pointer to the container, and
    // last the fixture that owns the container.
    harness_.reset();
    ProviderScope::set(nullptr);
    fixture_.reset();
    qunsetenv("VESK_STANDIN_RELAUNCH");
    qunsetenv("VESK_STANDIN_INSTALLER_DELAY_MS");
  }

  // Called by each test instead of SetUp, since the scenario and the connection state differ. The
  // first-check delay and the connection are set before restart(), and the container is fetched
  // after it, so that everything below works on the restarted checker.
  void open(const Json& scenario, bool connected) {
    fixture_ =
        std::make_unique<CheckerFixture>(scenario, "10603", std::vector<std::string>{}, false);
    // No scheduled check comes in between: the test asks for each.
    fixture_->firstDelay = 1h;
    fixture_->connection->up = connected;
    fixture_->restart("10603");
    auto& container = fixture_->container();
    // Routes the checker's request for a dialog to the real one. The container is captured by
    // reference, so this must not be called once the fixture is gone.
    fixture_->view.view->showUpdateDialog = [&container](updates::AppUpdateManifest offer) {
      return showAppUpdateDialog(container, std::move(offer));
    };
    dialogs_ = container.read(dialogNotifierProvider);
    dialogs_->setAttached(true);
    harness_ = std::make_unique<vesk::testing::QmlHarness>(800, 700);
    // Set before the load, so that items created by the QML can reach the container.
    ProviderScope::set(&container);
    harness_->load(R"(
      import QtQuick
      import Vesk.Ui
      Item {
        property DialogHost host
        GroupedCard { width: 400; AppUpdateTile {} }
        DialogLayer { anchors.fill: parent; host: parent.host }
      })",
                   {{"host", QVariant::fromValue(dialogs_.get())}});
  }

  // Gives null for an item that is hidden or does not exist, which is why tests use null to show
  // that a button is not offered.
  QQuickItem* item(const char* name) { return harness_->findVisible(QString::fromLatin1(name)); }
  // A missing item gives an empty string, so a comparison fails with a readable message instead of
  // crashing.
  QString text(const char* name) {
    auto* found = item(name);
    return found ? found->property("text").toString() : QString();
  }
  void click(const char* name) {
    auto* found = item(name);
    // Leaves only this helper when it fails; the calling test carries on with its next line.
    ASSERT_NE(found, nullptr) << name;
    harness_->click(found);
    harness_->settle(100ms);
  }
  // The model is not reachable by name, so this climbs from the dialog's body text through its
  // parents until one has a "model" property of the right type. Parents without the property, or
  // with another kind of model, are passed over. Returns null when no update dialog is open.
  AppUpdateDialogModel* dialogModel() {
    for (auto* body : harness_->findAll("updateBody")) {
      for (auto* parent = body->parentItem(); parent; parent = parent->parentItem())
        if (auto* model = qvariant_cast<QObject*>(parent->property("model")))
          if (auto* typed = qobject_cast<AppUpdateDialogModel*>(model)) return typed;
    }
    return nullptr;
  }
  account::InAppNotificationController& toasts() {
    return *fixture_->container().read(account::inAppNotificationControllerProvider);
  }

  QTemporaryDir scripts_;
  QString relaunch_;
  std::unique_ptr<CheckerFixture> fixture_;
  std::shared_ptr<DialogHost> dialogs_;
  std::unique_ptr<vesk::testing::QmlHarness> harness_;
};

TEST_F(UpdateViewTest, TheDialogGoesFromTheOfferThroughTheDownloadAndTheCheckToTheInstaller) {
  open(offerScenario(), true);
  EXPECT_EQ(item("appUpdateTile")->property("title").toString(), "Check for updates");
  click("appUpdateTile");
  // Waits for the visible body as well as the count, since the dialog can be counted before its
  // items can be found.
  ASSERT_TRUE(spinUntil([&] { return dialogs_->count() == 1 && item("updateBody"); }, 10s));
  EXPECT_EQ(text("dialogTitle"), "Update available");
  EXPECT_EQ(text("updateBody"), "Vesk VPN 1.7.0 is ready to install (3 MB).");
  EXPECT_EQ(item("updateImportant"), nullptr);
  EXPECT_EQ(text("updateNote"),
            "Installing closes Vesk VPN for about half a minute, then opens it again and "
            "reconnects.");
  ASSERT_NE(item("skipButton"), nullptr);
  ASSERT_NE(item("laterButton"), nullptr);
  ASSERT_TRUE(item("installButton")->isEnabled());
  // Meanwhile the row offers the update itself.
  EXPECT_EQ(item("appUpdateTile")->property("title").toString(), "Update to 1.7.0");

  auto* model = dialogModel();
  ASSERT_NE(model, nullptr);
  // A copy of what the model showed at one moment, kept because the model itself moves on.
  struct Seen {
    QString phase;
    QString text;
    double progress;
    bool holdOpen;
  };
  std::vector<Seen> seen;
  QObject::connect(model, &AppUpdateDialogModel::changed, [&] {
    // The signal may come many times with the same text. Recording only a changed text or phase
    // gives a list that can be compared exactly, and each entry holds the progress at which its
    // text first appeared.
    if (seen.empty() || seen.back().text != model->progressText() ||
        seen.back().phase != model->phase())
      seen.push_back({model->phase(), model->progressText(), model->progress(), model->holdOpen()});
  });
  click("installButton");
  // The request to quit marks the end of the flow: by then the download, the check and the
  // installer's start have all gone through.
  ASSERT_TRUE(spinUntil([&] { return fixture_->view.quits == 1; }, 20s));
  // The dialog stayed open the whole way, which a click outside does not change.
  harness_->clickAt(QPointF(790, 690));
  EXPECT_EQ(dialogs_->count(), 1);

  QStringList texts;
  for (const auto& step : seen) texts << step.text;
  // The running count starts at 0, unlike megabytesForDisplay, which never goes below 1.
  EXPECT_EQ(texts, (QStringList{"Downloading 0 of 3 MB…", "Downloading 1 of 3 MB…",
                                "Downloading 2 of 3 MB…", "Downloading 3 of 3 MB…",
                                "Checking the download…",
                                "Installing. Vesk VPN closes now and opens again in about half a "
                                "minute."}))
      << texts.join(" | ").toStdString();
  // Below any real progress, so a first step at 0 passes. Progress may stand still but not fall,
  // and phases other than the download must report exactly -1.
  double last = -1;
  for (const auto& step : seen) {
    EXPECT_TRUE(step.holdOpen) << step.text.toStdString();
    if (step.phase != "downloading") {
      EXPECT_EQ(step.progress, -1) << step.text.toStdString();
      continue;
    }
    EXPECT_GE(step.progress, last);
    last = step.progress;
  }
  // Full megabytes are what count: 3145728 of 3158073 bytes is about 0.996, so the "3 of 3" step
  // passes. Had the text been rounded up at 2.5 MB, it would have been recorded near 0.83 and
  // failed.
  EXPECT_GT(last, 0.99);
  // The installer was started with its switches.
  ASSERT_TRUE(spinUntil([&] { return QFile::exists(relaunch_ + ".args"); }, 10s));
  // Checked without waiting, because the log has to be there by the time the script has left its
  // arguments.
  EXPECT_TRUE(QFile::exists(fixture_->updates() + "/install.log"));
}

TEST_F(UpdateViewTest, NotConnectedTheInstallWaitsForTheConnection) {
  open(offerScenario(), false);
  auto* tile = item("appUpdateTile");
  EXPECT_EQ(tile->property("title").toString(), "Get the latest version");
  EXPECT_EQ(tile->property("subtitle").toString(), "From your account page");
  EXPECT_NE(item("updateTileLinkIcon"), nullptr);
  // The offer arrives by the check, shown as the scheduler would show it.
  ASSERT_TRUE(vesk::testing::await(fixture_->checker()->checkForUpdate(true)));
  // Left running rather than awaited, because the test itself has to answer the dialog that this
  // opens.
  foundation::runDetached(fixture_->checker()->promptForUpdate());
  ASSERT_TRUE(spinUntil([&] { return item("updateBody") != nullptr; }, 10s));
  EXPECT_EQ(text("updateNote"), "Connect to download it.");
  // The button is shown but disabled, and the same open dialog must enable it once the connection
  // comes up.
  EXPECT_FALSE(item("installButton")->isEnabled());
  fixture_->connect(true);
  harness_->settle(50ms);
  EXPECT_TRUE(item("installButton")->isEnabled());
  EXPECT_NE(text("updateNote"), "Connect to download it.");
  // "Later" answers later: nothing is skipped.
  click("laterButton");
  EXPECT_EQ(dialogs_->count(), 0);
  EXPECT_EQ(fixture_->store().getInt("app_update_skipped_build"), std::nullopt);
}

TEST_F(UpdateViewTest, AnImportantOfferCannotBeSkippedAndSkipRecordsTheBuild) {
  open(offerScenario(true), true);
  click("appUpdateTile");
  ASSERT_TRUE(spinUntil([&] { return item("updateBody") != nullptr; }, 10s));
  EXPECT_EQ(text("updateImportant"), "This is an important update. Please install it soon.");
  EXPECT_EQ(item("skipButton"), nullptr);
  click("laterButton");
  EXPECT_EQ(dialogs_->count(), 0);

  // The row now opens the offer it knows; a new check brings the ordinary one.
  EXPECT_EQ(item("appUpdateTile")->property("title").toString(), "Update to 1.7.0");
  // Changing what the host serves does not alter the offer already known; the explicit check below
  // is what replaces it.
  fixture_->serve(offerScenario(false));
  ASSERT_TRUE(vesk::testing::await(fixture_->checker()->checkForUpdate(true)));
  click("appUpdateTile");
  ASSERT_TRUE(spinUntil([&] { return item("skipButton") != nullptr; }, 10s));
  click("skipButton");
  // The store may be written after the click returns, so the value is polled.
  EXPECT_TRUE(
      spinUntil([&] { return fixture_->store().getInt("app_update_skipped_build") == 10700; }, 5s));
}

TEST_F(UpdateViewTest, AnInstallerThatCannotStartOffersTheAccountPageAndClosingClearsTheFailure) {
  // Serves two bytes of text as the installer, so the install gets as far as starting it and fails
  // there.
  open(offerScenario(false, Json{{"text", "MZ"}}), true);
  click("appUpdateTile");
  ASSERT_TRUE(spinUntil([&] { return item("installButton") != nullptr; }, 10s));
  click("installButton");
  ASSERT_TRUE(spinUntil([&] { return item("failureText") != nullptr; }, 20s));
  EXPECT_EQ(text("failureText"),
            "The installer couldn't start. You can get the latest version from your account "
            "page.");
  EXPECT_NE(item("openAccountButton"), nullptr);
  // After this failure the dialog offers the account page in place of another try.
  EXPECT_EQ(item("installButton"), nullptr);
  // Closable again once the install stopped.
  click("closeButton");
  EXPECT_EQ(dialogs_->count(), 0);
  // Closing must also reset the checker's own state, not just remove the dialog; otherwise the
  // failed phase would remain.
  EXPECT_TRUE(spinUntil([&] { return !fixture_->state().phase.has_value(); }, 5s));
}

TEST_F(UpdateViewTest, TheRowsManualCheckReportsUpToDateAndFailures) {
  // The host offers the same build that is running, 10603, so the check succeeds without an
  // update.
  open(Json{{"manifest", {{"version", "1.6.3"}, {"build", 10603}}},
            {"installer", {{"standin", true}}}},
       true);
  click("appUpdateTile");
  ASSERT_TRUE(spinUntil([&] { return toasts().visible(); }, 10s));
  EXPECT_EQ(toasts().message(), "Vesk VPN is up to date.");
  EXPECT_EQ(toasts().typeName(), "success");
  EXPECT_EQ(dialogs_->count(), 0);
  // Without this the wait below would be met at once by the first toast, and the failure would go
  // untested.
  toasts().dismissAll();

  fixture_->serve(Json{{"offer_status", 503}});
  click("appUpdateTile");
  ASSERT_TRUE(spinUntil([&] { return toasts().visible(); }, 10s));
  EXPECT_EQ(toasts().message(), "Couldn't check for updates. Try again later.");
  EXPECT_EQ(toasts().typeName(), "error");
}

TEST_F(UpdateViewTest, TheRowIgnoresTapsWhileItsCheckRuns) {
  // The host holds back its answer, which keeps the check running long enough to look at the row.
  open(Json{{"manifest", {{"version", "1.6.3"}, {"build", 10603}}},
            {"offer_behaviour", "stall"},
            {"installer", {{"standin", true}}}},
       true);
  click("appUpdateTile");
  auto* tile = item("appUpdateTile");
  ASSERT_TRUE(spinUntil([&] { return tile->property("subtitle").toString() == "Checking…"; }, 5s));
  EXPECT_FALSE(tile->isEnabled());
  // Counted while the first check is under way, so a second request caused by the tap would show
  // as a difference.
  const int before = fixture_->offerRequests();
  harness_->click(tile);
  harness_->settle(100ms);
  EXPECT_EQ(fixture_->offerRequests(), before);
}

}  // namespace
}  // namespace vesk::ui
