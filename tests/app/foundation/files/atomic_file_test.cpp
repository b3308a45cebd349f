/*
 * Runs writeFileAtomically on real files in a temporary folder made for each test. Together the
 * tests hold it to three rules: new content replaces the old whole, the file gets the permissions
 * asked for, and a failed write leaves the old content in place.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/atomic_file.h"

namespace vesk::foundation {
namespace {

// All the permission bits that are not the owner's. Permissions masked with this are empty exactly
// when nobody but the owner has access.
constexpr auto kGroupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteOther | QFileDevice::ExeOther;

// A file that cannot be opened reads as empty, so a test has to expect non-empty text to tell the
// two apart.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AtomicFileTest, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const auto path = dir.filePath("db.json");
  ASSERT_TRUE(writeFileAtomically(path, "first"));
  ASSERT_TRUE(writeFileAtomically(path, "second"));
  EXPECT_EQ(contents(path), "second");
  // A leftover db.json.tmp would appear here as a second entry.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"db.json"});
}

TEST(AtomicFileTest, AFileIsTheOwnersOnlyUnlessTheCallerSaysOtherwise) {
  QTemporaryDir dir;
  const auto path = dir.filePath("secret.json");
  // A temporary file left by an interrupted write, open to everyone: its permissions do not pass
  // to the file.
  {
    QFile stale(path + ".tmp");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    ASSERT_TRUE(stale.setPermissions(QFile::permissions(path + ".tmp") | QFileDevice::ReadOther |
                                     QFileDevice::WriteOther));
  }
  ASSERT_TRUE(writeFileAtomically(path, "token"));
  EXPECT_EQ(QFile::permissions(path) & kGroupAndOthers, QFileDevice::Permissions());
  // Keeps the check above from passing on a file that has no permissions at all.
  EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);

  const auto entry = dir.filePath("vesk.desktop");
  ASSERT_TRUE(writeFileAtomically(entry, "[Desktop Entry]\n", ".tmp",
                                  kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  EXPECT_EQ(QFile::permissions(entry) & kGroupAndOthers,
            QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

TEST(AtomicFileTest, AFailedWriteLeavesTheOldFile) {
  QTemporaryDir dir;
  const auto path = dir.filePath("kept.json");
  ASSERT_TRUE(writeFileAtomically(path, "old"));
  // The temporary file's place is taken by a folder that cannot be removed.
  ASSERT_TRUE(QDir(dir.path()).mkpath("kept.json.tmp/inside"));
  // The temporary path is a folder with another folder inside, so it can be neither opened as a
  // file nor removed as one.
  const auto written = writeFileAtomically(path, "new");
  EXPECT_FALSE(written);
  EXPECT_EQ(contents(path), "old");
}

}  // namespace
}  // namespace vesk::foundation
