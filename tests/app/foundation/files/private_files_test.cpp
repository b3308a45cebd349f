/*
 * Checks on real files that createPrivateFile and tightenPrivateFolder take away access from
 * everyone but the owner. Files and folders are first given known, wider permissions, then the
 * function runs and the permissions are read back through the kGroupAndOthers mask. Existing
 * content and the owner's own access have to survive.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/private_files.h"

namespace vesk::foundation {
namespace {

constexpr auto kGroupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteOther | QFileDevice::ExeOther;

// Permissions are set after the file is written and closed, so a narrow set could not hinder the
// write. A failed ASSERT here returns from this helper alone; the calling test goes on.
void makeFile(const QString& path, QFileDevice::Permissions permissions) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("data");
  file.close();
  ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

TEST(PrivateFilesTest, ANewFileIsTheOwnersOnlyAndAnExistingOneIsLeftAsItIs) {
  QTemporaryDir dir;
  const auto fresh = dir.filePath("db.sqlite");
  ASSERT_TRUE(createPrivateFile(fresh));
  EXPECT_TRUE(QFile::exists(fresh));
  EXPECT_EQ(QFile::permissions(fresh) & kGroupAndOthers, QFileDevice::Permissions());

  const auto existing = dir.filePath("other.sqlite");
  makeFile(existing, kOwnerOnly | QFileDevice::ReadGroup);
  ASSERT_TRUE(createPrivateFile(existing));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Opening the file in a truncating mode would leave it empty, so the old text shows that it was
  // not created anew.
  EXPECT_EQ(file.readAll(), "data");
}

TEST(PrivateFilesTest, AFolderOpenToOthersIsTightenedWithTheFilesInIt) {
  QTemporaryDir root;
  const auto folder = QDir(root.path()).filePath("VeskVPN");
  ASSERT_TRUE(QDir().mkpath(folder + "/configs"));
  const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                    QFileDevice::ExeOther;
  // The owner keeps write and execute here, since the two files below are still to be made in the
  // folder.
  ASSERT_TRUE(QFile::setPermissions(folder, open));
  makeFile(folder + "/db.sqlite", kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  makeFile(folder + "/app.log", kOwnerOnly | QFileDevice::ReadOther | QFileDevice::WriteOther);

  ASSERT_TRUE(tightenPrivateFolder(folder));
  EXPECT_EQ(QFile::permissions(folder) & kGroupAndOthers, QFileDevice::Permissions());
  // On Unix a folder without the execute bit would shut its owner out of the files in it.
  EXPECT_TRUE(QFile::permissions(folder) & QFileDevice::ExeOwner);
  // The two files start out open in different ways, one readable by others and one also writable
  // by them.
  for (const auto* name : {"/db.sqlite", "/app.log"}) {
    EXPECT_EQ(QFile::permissions(folder + name) & kGroupAndOthers, QFileDevice::Permissions())
        << name;
    EXPECT_TRUE(QFile::permissions(folder + name) & QFileDevice::WriteOwner) << name;
  }
}

TEST(PrivateFilesTest, AFolderThatIsNotThereIsAFailure) {
  QTemporaryDir root;
  EXPECT_FALSE(tightenPrivateFolder(QDir(root.path()).filePath("missing")));
}

}  // namespace
}  // namespace vesk::foundation
