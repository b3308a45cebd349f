/*
 * Exercises the updates folder on a real file system: what a clean-up removes, what preparing the
 * folder guarantees, and where the default folder lies. Each test that changes files works in its
 * own temporary directory. The clean-up's return value is checked as the number of files it could
 * not delete, next to a listing of what remains.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "immutable_file.h"
#include "qt_printers.h"
#include "updates/app_update/updates_folder.h"

namespace vesk::updates {
namespace {

using vesk::testing::setImmutable;

// A failed ASSERT returns only from this helper, so the calling test carries on after the failure
// is recorded.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("x");
}

// Hidden and system entries are included so that a leftover such as .hidden cannot escape the
// comparison, and sorting by name makes the list comparable.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(UpdatesFolderTest, TheCleanUpKeepsOnlyTheInstallersLogAndLeavesFoldersAndLinks) {
  QTemporaryDir dir;
  const QString updates = dir.filePath("updates");
  // The folder does not exist yet: cleaning a missing folder reports nothing left behind.
  EXPECT_EQ(cleanUpdatesFolder(updates), 0);
  ASSERT_TRUE(QDir().mkpath(updates + "/old"));
  touch(updates + "/setup.exe");
  touch(updates + "/setup.exe.part");
  touch(updates + "/install.log");
  touch(updates + "/.hidden");
  touch(updates + "/old/setup.exe");
  touch(dir.filePath("elsewhere.exe"));
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.exe"), updates + "/link.exe"));

  EXPECT_EQ(cleanUpdatesFolder(updates), 0);
  EXPECT_EQ(entries(updates), (QStringList{"install.log", "link.exe", "old"}));
  EXPECT_TRUE(QFile::exists(updates + "/old/setup.exe"));
  EXPECT_TRUE(QFile::exists(dir.filePath("elsewhere.exe")));
}

TEST(UpdatesFolderTest, AFileThatCannotBeDeletedIsCountedAndTheRestGoes) {
  QTemporaryDir dir;
  const QString updates = dir.path();
  touch(updates + "/setup.exe");
  touch(updates + "/other.exe");
  if (!setImmutable(updates + "/setup.exe", true))
    GTEST_SKIP() << "this file system does not let the test hold a file";
  const int left = cleanUpdatesFolder(updates);
  // The hold is lifted before the checks, because the temporary directory could not delete the
  // file otherwise.
  setImmutable(updates + "/setup.exe", false);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(entries(updates), (QStringList{"setup.exe"}));
}

TEST(UpdatesFolderTest, ThePreparedFolderIsTheAppsUsersAlone) {
  QTemporaryDir dir;
  const QString updates = dir.filePath("program/updates");
  ASSERT_TRUE(prepareUpdatesFolder(updates));
  EXPECT_EQ(QFileInfo(updates).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());
  // A folder others could write into is closed again.
  QFile::setPermissions(updates, QFileDevice::Permissions(0x7777));
  ASSERT_TRUE(prepareUpdatesFolder(updates));
  EXPECT_FALSE(QFileInfo(updates).permissions() & QFileDevice::WriteOther);

  // A link or a file in its place is not taken.
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("linked")));
  // The link leads to a real, writable directory, so the refusal comes from its being a link.
  EXPECT_FALSE(prepareUpdatesFolder(dir.filePath("linked")));
  touch(dir.filePath("plain"));
  EXPECT_FALSE(prepareUpdatesFolder(dir.filePath("plain")));
}

TEST(UpdatesFolderTest, TheDefaultFolderIsBesideTheRunningProgram) {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  EXPECT_EQ(defaultUpdatesFolder(), QDir(program.canonicalPath()).filePath("updates"));
}

}  // namespace
}  // namespace vesk::updates
