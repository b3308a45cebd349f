// The Linux host program itself, started as a user starts it: one instance per user and data
// folder, and a console that goes away.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "event_loop.h"

namespace vesk::runner {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

class HostProgramTest : public ::testing::Test {
 protected:
  // The program gets a runtime folder that only its owner can enter, as the XDG base directory
  // specification demands of XDG_RUNTIME_DIR.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(QDir(home_.path()).mkpath("run"));
    QFile::setPermissions(QDir(home_.path()).filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    // Each program is killed and waited for before the members are destroyed, so none still writes
    // into the temporary folder while it is being removed.
    for (auto& process : processes_) {
      process->kill();
      process->waitForFinished(10000);
    }
  }

  // Starts the program with a data folder, a configuration folder and a runtime folder of the
  // test's own.
  QProcess& start(const QStringList& arguments = {}, std::function<void()> childSetUp = nullptr) {
    auto process = std::make_unique<QProcess>();
    // The modifier runs in the child between fork and exec, where only async-signal-safe calls
    // such as dup2 are allowed. With the output channel forwarded, QProcess sets up no pipe of its
    // own for standard output.
    if (childSetUp) {
      process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
      process->setChildProcessModifier(childSetUp);
    }
    // Programs started by one test share these folders and so compete for one instance, while the
    // user's own data stays out of reach. The offscreen platform needs no display.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QDir(home_.path()).filePath("data"));
    environment.insert("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", QDir(home_.path()).filePath("run"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    process->setProgram(QDir(VESK_BIN_DIR).filePath("VeskVPN"));
    process->setArguments(arguments);
    process->start();
    // ASSERT_TRUE cannot be used here because it returns without a value, and this method returns
    // a reference.
    EXPECT_TRUE(process->waitForStarted());
    processes_.push_back(std::move(process));
    // The reference survives later calls: the vector may move its pointers as it grows, but the
    // QProcess stays where it is on the heap.
    return *processes_.back();
  }

  // A log that does not exist yet reads as empty, so the polling tests simply go on waiting.
  QByteArray appLog() const {
    QFile file(QDir(home_.path()).filePath("data/Vesk VPN/VeskVPN/app.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool started() const { return appLog().contains("bootstrap took ["); }

  QTemporaryDir home_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(HostProgramTest, AConsoleWhoseReaderWentAwayDoesNotEndTheApp) {
  // Standard output is a pipe whose reader goes away at once, as with `VeskVPN | head -2`.
  int console[2];
  // O_CLOEXEC closes the child's inherited pipe ends at exec, but the copy dup2 puts on standard
  // output does not carry the flag and survives. Once the test closes its own two ends, no reader
  // is left.
  ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
  QProcess& app = start({}, [console] { ::dup2(console[1], STDOUT_FILENO); });
  ::close(console[1]);
  ::close(console[0]);
  // Also stops waiting when the program ends, so an early death fails in the checks below instead
  // of using up the 30 seconds.
  ASSERT_TRUE(spinUntil([&] { return started() || app.state() == QProcess::NotRunning; }, 30s))
      << appLog().toStdString();
  testing::spinFor(300ms);
  EXPECT_EQ(app.state(), QProcess::Running);
  EXPECT_TRUE(appLog().contains("[I] bootstrap: bootstrap took ["));
}

TEST_F(HostProgramTest, ALaterStartHandsItsLinkToTheRunningInstanceAndEndsWithZero) {
  QProcess& first = start();
  ASSERT_TRUE(spinUntil([&] { return started(); }, 30s)) << appLog().toStdString();
  const auto before = appLog();

  QProcess& second = start({"vesk://steal/link-of-the-second-start"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  // The link reached the first instance, whose log went on where it was: nothing emptied it.
  ASSERT_TRUE(spinUntil([&] {
    // The whole link is counted: 7 bytes for the scheme and slashes, 6 for the host and its slash,
    // 24 for the rest, which makes 37.
    return appLog().contains("ignoring a malformed link [unknownHost] of [37] bytes");
  })) << appLog().toStdString();
  const auto after = appLog();
  EXPECT_TRUE(after.startsWith(before));
  // If another process emptied the file while the first kept writing at its old offset, the gap
  // would read back as zero bytes.
  EXPECT_FALSE(after.contains('\0'));
  EXPECT_EQ(after.count("bootstrap took ["), 1);
  EXPECT_EQ(first.state(), QProcess::Running);
}

// Four programs race for the same folders. Exactly three must end, with code 0, and the one left
// must have finished its start-up.
TEST_F(HostProgramTest, StartsAtTheSameMomentAgreeOnOneInstance) {
  std::vector<QProcess*> starts(4);
  for (auto& process : starts) process = &start();
  const auto ended = [&] {
    return std::ranges::count_if(starts,
                                 [](QProcess* p) { return p->state() == QProcess::NotRunning; });
  };
  ASSERT_TRUE(spinUntil([&] { return ended() == 3 && started(); }, 30s)) << ended() << " ended\n"
                                                                         << appLog().toStdString();
  for (QProcess* process : starts) {
    if (process->state() != QProcess::NotRunning) continue;
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
  }
  // Leaves time for the remaining instance to end or for a second start-up to reach the log,
  // either of which the checks below would catch.
  testing::spinFor(500ms);
  EXPECT_EQ(ended(), 3);
  const auto log = appLog();
  EXPECT_EQ(log.count("bootstrap took ["), 1);
  EXPECT_FALSE(log.contains('\0'));
}

}  // namespace
}  // namespace vesk::runner
