/*
 * Checks the text of log lines and the behaviour of the printers that write them. The format tests
 * build records at a fixed local time and compare whole lines for the console and for the file.
 * The LoggingTest cases go through the process-wide logging set-up: they turn on a file in a
 * temporary folder, log through a Logger and read the file back. The last tests cover a console
 * stream that refuses every write and the naming of loggers after classes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "logging/logger.h"

namespace vesk::foundation {
namespace {

using std::chrono::system_clock;

// 14:03:07 local time on some day, plus the given microseconds.
system_clock::time_point at(int micros) {
  // tm_year counts from 1900 and tm_mon from zero, so 11 is December. With tm_isdst at -1 mktime
  // works out daylight saving itself; a fixed value could shift the hour in some time zones and
  // break the expected 14:03:07.
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 17;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&local)) + std::chrono::microseconds(micros);
}

struct ConsoleCase {
  LogLevel level;
  int micros;
  std::string expected;
};

TEST(LogFormatTest, ConsoleLinePadsTheLevelTagToTenAndCutsZeroMicroseconds) {
  // The tag is padded to ten characters and one space follows: [INFO] has six, so five spaces come
  // after it, while [WARNING] has nine and gets two. The fraction loses its last three digits only
  // when they are all zero: 125000 prints as .125 and 0 as .000, but 1 prints as .000001.
  const std::vector<ConsoleCase> cases{
      {LogLevel::info, 125431, "14:03:07.125431 [INFO]     [bootstrap] initializing [directories]"},
      {LogLevel::info, 125000, "14:03:07.125 [INFO]     [bootstrap] initializing [directories]"},
      {LogLevel::warning, 0, "14:03:07.000 [WARNING]  [bootstrap] initializing [directories]"},
      {LogLevel::debug, 1, "14:03:07.000001 [DEBUG]    [bootstrap] initializing [directories]"},
      {LogLevel::error, 999999,
       "14:03:07.999999 [ERROR]    [bootstrap] initializing [directories]"},
  };
  for (const auto& c : cases) {
    LogRecord record{c.level, "initializing [directories]", "bootstrap", at(c.micros)};
    EXPECT_EQ(ConsoleLogPrinter::formatLine(record), c.expected);
  }
}

TEST(LogFormatTest, FileLineUsesTheLevelInitial) {
  LogRecord record{LogLevel::info, "initializing [directories]", "bootstrap", at(125431)};
  EXPECT_EQ(FileLogPrinter::formatLine(record),
            "14:03:07.125431 - [I] bootstrap: initializing [directories]");
  record.level = LogLevel::warning;
  EXPECT_EQ(FileLogPrinter::formatLine(record),
            "14:03:07.125431 - [W] bootstrap: initializing [directories]");
}

QStringList fileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  auto lines = QString::fromUtf8(file.readAll()).split('\n');
  // Text that ends in a newline splits into one extra empty piece, which is dropped so that the
  // count equals the lines written. An empty file gives an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

class LoggingTest : public ::testing::Test {
 protected:
  // The logging set-up outlives a single test. This runs before dir is destroyed, so a console
  // printer is installed while the log file's folder still exists.
  void TearDown() override { initLogging(std::make_shared<ConsoleLogPrinter>()); }
  QTemporaryDir dir;
};

TEST_F(LoggingTest, FileGetsErrorAndStackLinesAndStartsEmpty) {
  const auto path = dir.filePath("app.log");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("left over from the previous run\n");
  }
  enableFileLogging(path.toStdString());
  const Logger logger("bootstrap");
  logger.info("first");
  logger.error("[x] error initializing", "boom", std::nullopt);
  logger.warning("with trace", "bad", "#0 frame");
  const auto lines = fileLines(path);
  // One line for the info, two for the error with its text, three for the warning with text and
  // stack: 1 + 2 + 3 = 6. The line left from before is not among them, so turning on the file
  // emptied it.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines[0].endsWith(" - [I] bootstrap: first"));
  EXPECT_TRUE(lines[1].endsWith(" - [E] bootstrap: [x] error initializing"));
  EXPECT_EQ(lines[2], "boom");
  EXPECT_TRUE(lines[3].endsWith(" - [W] bootstrap: with trace"));
  EXPECT_EQ(lines[4], "bad");
  EXPECT_EQ(lines[5], "#0 frame");
}

TEST_F(LoggingTest, RuntimeLevelDropsDebugButKeepsInfo) {
  const auto path = dir.filePath("app.log");
  enableFileLogging(path.toStdString());
  const Logger logger("bootstrap");
  logger.debug("before the switch");
  // The level applies from this call on; the debug line already written stays in the file.
  applyRuntimeLogLevel();
  logger.debug("after the switch");
  logger.info("info after the switch");
  const auto lines = fileLines(path);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("before the switch"));
  EXPECT_TRUE(lines[1].endsWith("info after the switch"));
  EXPECT_EQ(currentMinimumLevel(), LogLevel::info);
}

TEST_F(LoggingTest, UnwritableFileNeitherThrowsNorStopsTheConsole) {
  enableFileLogging(dir.filePath("missing/folder/app.log").toStdString());
  const Logger logger("bootstrap");
  EXPECT_NO_THROW(logger.info("goes to the console only"));
  // The second call checks that the first failure left the logger usable.
  EXPECT_NO_THROW(logger.info("and again"));
}

TEST_F(LoggingTest, AnotherWriterEmptyingTheFileLeavesNoHole) {
  // A second process that empties the file (a second start on the same folder) must not make
  // this one write at its old offset, behind a run of zero bytes.
  const auto path = dir.filePath("app.log");
  enableFileLogging(path.toStdString());
  const Logger logger("bootstrap");
  logger.info("a first line long enough to leave a visible hole behind it");
  {
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }
  logger.info("second");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto bytes = file.readAll();
  EXPECT_FALSE(bytes.contains('\0'));
  EXPECT_TRUE(bytes.endsWith(" - [I] bootstrap: second\n")) << bytes.toStdString();
  // A single newline shows that the emptied first line did not come back and the second was
  // written once.
  EXPECT_EQ(bytes.count('\n'), 1);
}

TEST_F(LoggingTest, TheLogFileIsTheUsersOnly) {
  const auto path = dir.filePath("app.log");
  enableFileLogging(path.toStdString());
  Logger("bootstrap").info("private");
  // Qt reports the current user's rights separately from the owner's, so both pairs are masked
  // out. Any bit that remains, for group, others or execution, fails the test.
  EXPECT_EQ(QFile::permissions(path) &
                ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
            QFileDevice::Permissions());
}

TEST(ConsoleLogPrinterTest, AFailedWriteIsDroppedAndLeavesTheStreamUsable) {
  // Every write to /dev/full fails, as one to a console whose reader went away does.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  ConsoleLogPrinter printer(full);
  LogRecord record{LogLevel::info, "lost", "bootstrap", at(0)};
  record.stackTrace = "#0 frame";
  EXPECT_NO_THROW(printer.print(record));
  // A stream's error flag stays set until it is cleared, so zero means print left none behind
  // after the failure.
  EXPECT_EQ(std::ferror(full), 0);
  EXPECT_NO_THROW(printer.print(record));
  std::fclose(full);
}

namespace outer {
struct CoreServiceLike {};
}  // namespace outer

TEST(LoggerForTest, NamesTheLoggerAfterTheClassWithoutNamespaces) {
  EXPECT_EQ(loggerFor<outer::CoreServiceLike>().name(), "CoreServiceLike");
  // Only the first seven characters are compared, because the spelling of the template arguments
  // after "vector<" depends on the standard library.
  EXPECT_EQ(classNameOf(typeid(std::vector<outer::CoreServiceLike>)).substr(0, 7), "vector<");
}

}  // namespace
}  // namespace vesk::foundation
