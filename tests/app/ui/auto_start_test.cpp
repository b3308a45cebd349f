// Start at login on Linux: the XDG autostart entry in a private config folder, and the notifier
// over it with its re-check timer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "captured_log.h"
#include "directories/app_info.h"
#include "event_loop.h"
#include "qt_printers.h"
#include "ui/autostart/auto_start_notifier.h"
#include "ui/autostart/xdg_autostart.h"

namespace vesk::ui {
namespace {

using testing::await;
using testing::spinUntil;
using namespace std::chrono_literals;

class AutoStartTest : public ::testing::Test {
 protected:
  // config_ is a member, so its folder exists before this body runs. The destructor body unsets
  // the variable before that folder is removed.
  AutoStartTest() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

 public:
  ~AutoStartTest() override { qunsetenv("XDG_CONFIG_HOME"); }

 protected:
  QString entryPath() const { return QDir(config_.path()).filePath("autostart/VeskVPN.desktop"); }
  // A file that cannot be opened gives empty bytes, so a missing entry and an empty one look the
  // same to the caller.
  QByteArray entry() const {
    QFile file(entryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The folder is made first because QFile does not create parent folders. Opening for writing
  // truncates, so each call replaces the whole entry.
  void writeEntry(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(entryPath()).path());
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // The program path holds a space, so the exact-text check on the entry also covers the quotes
  // around Exec.
  XdgAutostart service() {
    XdgAutostart made;
    made.setup({"VeskVPN", "/opt/Vesk VPN/VeskVPN", kStorePackageName, {}});
    return made;
  }

  QTemporaryDir config_;
};

TEST_F(AutoStartTest, EnableWritesAnEntryThatStartsThisProgram) {
  auto autostart = service();
  // The result can carry an error as well, so comparing it with false asks for a check that worked
  // and found start-up off.
  EXPECT_EQ(autostart.isEnabled(), false);
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(entry(),
            "[Desktop Entry]\nType=Application\nName=VeskVPN\nExec=\"/opt/Vesk VPN/VeskVPN\"\n"
            "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(autostart.isEnabled(), true);
  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(QFile::exists(entryPath()));
  EXPECT_EQ(autostart.isEnabled(), false);
  // The entry is already gone, and switching off once more still counts as success.
  EXPECT_TRUE(autostart.disable());
}

TEST_F(AutoStartTest, TheDesktopsSwitchesAndAnotherProgramCountAsOff) {
  auto autostart = service();
  static_cast<void>(autostart.enable());
  // The written text is the base of each variant below, so each differs from a working entry by a
  // single change.
  auto text = entry();
  writeEntry(text + "Hidden=true\n");
  EXPECT_EQ(autostart.isEnabled(), false);
  writeEntry(QByteArray(text).replace("X-GNOME-Autostart-enabled=true",
                                      "X-GNOME-Autostart-enabled=false"));
  EXPECT_EQ(autostart.isEnabled(), false);
  writeEntry(QByteArray(text).replace("/opt/Vesk VPN/VeskVPN", "/usr/bin/other"));
  EXPECT_EQ(autostart.isEnabled(), false);
  // The untouched text counts as on again, so the refusals above came from the edits and not from
  // state kept in the service.
  writeEntry(text);
  EXPECT_EQ(autostart.isEnabled(), true);
}

TEST_F(AutoStartTest, AnUnreadableEntryIsAFailure) {
  // A folder standing at the entry's own path cannot be opened as a file, so both the read and the
  // write fail.
  QDir().mkpath(entryPath());
  const auto enabled = service().isEnabled();
  ASSERT_FALSE(enabled.has_value());
  EXPECT_TRUE(enabled.error().contains("cannot read"));
  EXPECT_FALSE(service().enable().has_value());
}

TEST(AutoStartStoreTest, OnlyAProgramUnderWindowsAppsNamingThePackageIsAStoreInstall) {
  // Both parts must match: the second path lies under WindowsApps without the package name, and
  // the third has the name outside WindowsApps.
  EXPECT_TRUE(isStoreInstall("C:\\Program Files\\WindowsApps\\VeskLabs.VeskVPN_1.0_x64\\a.exe",
                             kStorePackageName));
  EXPECT_FALSE(isStoreInstall("C:\\Program Files\\WindowsApps\\Other\\a.exe", kStorePackageName));
  EXPECT_FALSE(isStoreInstall("C:\\VeskLabs.VeskVPN\\a.exe", kStorePackageName));
}

class AutoStartNotifierTest : public AutoStartTest {
 protected:
  // The base class has set XDG_CONFIG_HOME before this container is built, and unsets it after the
  // container is gone. The short period lets several ticks pass within one test.
  foundation::ProviderContainer container_{std::vector<foundation::Override>{
      foundation::appInfoProvider.overrideWithValue(foundation::AppInfoEntity{"VeskVPN"}),
      autoStartRecheckPeriodProvider.overrideWithValue(100ms)}};
};

TEST_F(AutoStartNotifierTest, ReadsAtStartAndFollowsAChangeMadeOutsideTheApp) {
  // The capture stands before the first read of the provider, so the line about the initial state
  // is caught.
  testing::CapturedLog log;
  EXPECT_FALSE(await(container_.future(autoStartNotifierProvider)));
  EXPECT_TRUE(log.has("AutoStartNotifier", "auto start is [Disabled]"));
  auto notifier = container_.notifier(autoStartNotifierProvider);
  ASSERT_TRUE(await(notifier->enableAutoStart()));
  EXPECT_EQ(container_.read(autoStartNotifierProvider).valueOr(false), true);
  EXPECT_TRUE(log.has("AutoStartNotifier", "enabling auto start"));
  // The program entry names this test program, as the app's names the app.
  EXPECT_TRUE(entry().contains(QCoreApplication::applicationFilePath().toUtf8()));
  // Switched off in the desktop's start-up settings: the next tick reads it.
  writeEntry(entry() + "Hidden=true\n");
  // valueOr(true) counts a loading or failed state as still on, so the wait ends only on a real
  // false. Two seconds leave room for about twenty ticks.
  EXPECT_TRUE(
      spinUntil([&] { return !container_.read(autoStartNotifierProvider).valueOr(true); }, 2s));
  EXPECT_TRUE(log.has("AutoStartNotifier", "update auto start status"));
  ASSERT_TRUE(await(notifier->disableAutoStart()));
  EXPECT_FALSE(QFile::exists(entryPath()));
}

TEST_F(AutoStartNotifierTest, AFailingServiceFailsTheFirstValueAndAFailingTickKeepsTheLast) {
  QDir().mkpath(entryPath());
  EXPECT_THROW(await(container_.future(autoStartNotifierProvider)), AutoStartError);
  QDir().rmdir(entryPath());
  // The earlier failure belongs to the first build, so the provider is invalidated to read again
  // now that the obstacle is removed.
  container_.invalidate(autoStartNotifierProvider);
  EXPECT_FALSE(await(container_.future(autoStartNotifierProvider)));
  QDir().mkpath(entryPath());
  // Spans about three ticks of 100 ms, during which the folder at the entry's path makes reading
  // fail.
  testing::spinFor(300ms);
  EXPECT_EQ(container_.read(autoStartNotifierProvider).valueOr(true), false);
  EXPECT_FALSE(container_.read(autoStartNotifierProvider).hasError());
}

}  // namespace
}  // namespace vesk::ui
