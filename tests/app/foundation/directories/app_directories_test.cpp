/*
 * Checks that resolveAppDirectories creates its data folder closed to group and others, and that
 * it closes an existing folder and the database file in it. The fixture points XDG_DATA_HOME at a
 * temporary directory, so the real data of the user is not touched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "directories/app_directories.h"

namespace vesk::foundation {
namespace {

// Masks out the owner bits, so the tests demand only that none of these six is set.
constexpr auto kGroupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteOther | QFileDevice::ExeOther;

class AppDirectoriesTest : public ::testing::Test {
 protected:
  // The variable applies to the whole process, so it must be set before resolveAppDirectories runs
  // and is removed after each test.
  void SetUp() override { qputenv("XDG_DATA_HOME", home.path().toUtf8()); }
  void TearDown() override { qunsetenv("XDG_DATA_HOME"); }
  QString support() const { return QDir(home.path()).filePath("Vesk VPN/VeskVPN"); }
  QTemporaryDir home;
};

TEST_F(AppDirectoriesTest, TheDataFolderIsMadeForTheUserOnly) {
  const auto directories = resolveAppDirectories();
  EXPECT_EQ(directories.supportDir, support());
  EXPECT_EQ(directories.dataDir, support());
  EXPECT_EQ(QFile::permissions(support()) & kGroupAndOthers, QFileDevice::Permissions());
}

// A folder an earlier version left open to other users is closed at the next start, with the
// database and logs in it.
TEST_F(AppDirectoriesTest, AnOpenFolderOfAnEarlierStartIsTightened) {
  ASSERT_TRUE(QDir().mkpath(support()));
  // Equals mode 0705, and the file below gets 0604, so both start out readable by others.
  ASSERT_TRUE(QFile::setPermissions(support(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
  QFile database(QDir(support()).filePath("db.sqlite"));
  ASSERT_TRUE(database.open(QIODevice::WriteOnly));
  database.close();
  ASSERT_TRUE(database.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadOther));

  // Called for its effect on the disk; the returned paths are not needed.
  resolveAppDirectories();
  EXPECT_EQ(QFile::permissions(support()) & kGroupAndOthers, QFileDevice::Permissions());
  EXPECT_EQ(database.permissions() & kGroupAndOthers, QFileDevice::Permissions());
}

}  // namespace
}  // namespace vesk::foundation
