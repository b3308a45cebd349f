/*
 * Checks a downloaded installer against the size and SHA-256 its manifest gives. Tests write bytes
 * to a temporary file, take the expected values from infoOf() and read the result of verify(): no
 * value means the file passed, a text says why it did not. The length is judged first, then the
 * digest.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "event_loop.h"
#include "updates/app_update/installer_verification.h"

namespace vesk::updates {
namespace {

using vesk::testing::await;

class InstallerVerificationTest : public ::testing::Test {
 protected:
  // Each call replaces the same setup.exe. The file is closed on return, so the bytes are flushed
  // before verification. EXPECT is used because ASSERT cannot stand in a function that returns a
  // value.
  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath("setup.exe");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static InstallerInfo infoOf(const QByteArray& bytes) {
    return InstallerInfo{
        .path = "app/windows/setup.exe",
        .size = bytes.size(),
        .sha256 =
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()};
  }
  std::optional<std::string> verify(const QString& path, const InstallerInfo& info) {
    return await(verifyDownloadedInstaller(path, info));
  }

  QTemporaryDir dir_;
  // Larger than one read, not a whole number of them.
  QByteArray installer_ = QByteArray(3 * 1048576 + 12345, 'v');
};

TEST_F(InstallerVerificationTest, TheInstallerTheManifestNamesPasses) {
  EXPECT_EQ(verify(write(installer_), infoOf(installer_)), std::nullopt);
  const QByteArray empty;
  // An empty file is not a failure: it has length 0 and a digest.
  const auto digest = await(digestOfFile(write(empty)));
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->length, 0);
  EXPECT_EQ(digest->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(InstallerVerificationTest, AnotherLengthIsRefusedBeforeTheDigest) {
  const auto info = infoOf(installer_);
  // The cut file would fail the digest too, so a refusal that names the length shows which check
  // comes first.
  EXPECT_EQ(verify(write(installer_.left(1000)), info),
            "1000 bytes, expected " + std::to_string(installer_.size()));
  EXPECT_EQ(verify(write(installer_ + 'x'), info), std::to_string(installer_.size() + 1) +
                                                       " bytes, expected " +
                                                       std::to_string(installer_.size()));
}

TEST_F(InstallerVerificationTest, TheSameLengthWithOtherBytesDoesNotMatchItsDigest) {
  QByteArray tampered = installer_;
  // One byte changed in the third MiB keeps the length, so only the digest can tell.
  tampered[2 * 1048576] = 'w';
  EXPECT_EQ(verify(write(tampered), infoOf(installer_)), "does not match its digest");
}

TEST_F(InstallerVerificationTest, AFileThatCannotBeReadIsUnreadableWithTheSystemsCode) {
  const auto info = infoOf(installer_);
  EXPECT_EQ(verify(dir_.filePath("missing.exe"), info),
            "unreadable (" + std::to_string(ENOENT) + ")");
  // A folder exists but cannot be read as a file, which gives another code than a missing one.
  EXPECT_EQ(verify(dir_.path(), info), "unreadable (" + std::to_string(EISDIR) + ")");
}

}  // namespace
}  // namespace vesk::updates
