#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "event_loop.h"
#include "qt_printers.h"
#include "updates/app_update/installer_launch.h"

namespace vesk::updates {
namespace {

using vesk::testing::await;
using vesk::testing::spinUntil;

// A file that cannot be opened gives no lines, so tests can poll before it exists.
QStringList linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(InstallerArgumentsTest, AreTheInstallersSwitchesInOrder) {
  EXPECT_EQ(installerArguments("C:\\Program Files\\Vesk VPN\\updates\\install.log", true),
            (QStringList{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/VESKUPDATE=1",
                         "/VESKRECONNECT=true",
                         "/LOG=C:\\Program Files\\Vesk VPN\\updates\\install.log"}));
  EXPECT_EQ(installerArguments("/opt/vesk/updates/install.log", false)[4], "/VESKRECONNECT=false");
}

// The stand-in installer in a program folder whose path has a space, and a program it starts
// again that records its arguments.
class InstallerLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    updates_ = dir_.filePath("Vesk VPN/updates");
    ASSERT_TRUE(QDir().mkpath(updates_));
    installer_ = updates_ + "/setup.exe";
    ASSERT_TRUE(QFile::copy(VESK_STANDIN_INSTALLER_PROGRAM, installer_));
    relaunch_ = dir_.filePath("Vesk VPN/relaunch");
    QFile script(relaunch_);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes one argument per line to a temporary file and then renames it, so a poll never sees a
    // half-written .args file. $0 is the script's own path, which puts the result at relaunch_ +
    // ".args".
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" "
        "\"$0.args\"\n");
    script.close();
    QFile::setPermissions(relaunch_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before startInstaller(), so the installer process inherits them; TearDown() removes them
    // so they do not reach later tests.
    qputenv("VESK_STANDIN_RELAUNCH", relaunch_.toUtf8());
    qputenv("VESK_STANDIN_INSTALLER_DELAY_MS", "0");
  }
  void TearDown() override {
    qunsetenv("VESK_STANDIN_RELAUNCH");
    qunsetenv("VESK_STANDIN_INSTALLER_DELAY_MS");
  }

  QTemporaryDir dir_;
  QString updates_;
  QString installer_;
  QString relaunch_;
};

TEST_F(InstallerLaunchTest, TheInstallerGetsEachArgumentAsItIsAndStartsTheAppAgain) {
  const QString log = updates_ + "/install.log";
  const auto arguments = installerArguments(log, true);
  const auto started = await(startInstaller(installer_, arguments));
  ASSERT_TRUE(started) << started.error().reason;
  ASSERT_TRUE(spinUntil([&] { return !linesOf(relaunch_ + ".args").isEmpty(); }));
  EXPECT_EQ(linesOf(relaunch_ + ".args"), (QStringList{"--updated", "--reconnect"}));
  // One heading, six arguments and the closing started line make 8. The log is polled on its own
  // because the script may finish before that last line is written.
  ASSERT_TRUE(spinUntil([&] { return linesOf(log).size() == 8; }));
  const auto lines = linesOf(log);
  EXPECT_EQ(lines.mid(1, 6), arguments);
  EXPECT_EQ(lines.first(), "stand-in installer: 6 arguments");
  EXPECT_EQ(lines.last(), "started " + relaunch_ + " --updated --reconnect");
}

TEST_F(InstallerLaunchTest, WithoutAConnectionTheAppIsNotAskedToReconnect) {
  const auto started =
      await(startInstaller(installer_, installerArguments(updates_ + "/install.log", false)));
  ASSERT_TRUE(started);
  ASSERT_TRUE(spinUntil([&] { return !linesOf(relaunch_ + ".args").isEmpty(); }));
  EXPECT_EQ(linesOf(relaunch_ + ".args"), (QStringList{"--updated"}));
}

TEST_F(InstallerLaunchTest, AProgramThatCannotStartIsAFailure) {
  EXPECT_FALSE(await(startInstaller(updates_ + "/missing.exe", {"/SILENT"})));
  const QString plain = updates_ + "/plain.exe";
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a program");
  file.close();
  // The file exists but has no execute right, so the start itself fails.
  QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const auto refused = await(startInstaller(plain, {"/SILENT"}));
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().reason.empty());
}

}  // namespace
}  // namespace vesk::updates
