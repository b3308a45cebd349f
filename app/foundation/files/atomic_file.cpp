#include "files/atomic_file.h"

#include <filesystem>

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <QDir>

#include "durable_file_win32.h"
#else
#include <unistd.h>
#endif

namespace vesk::foundation {

#ifdef _WIN32

// Windows: the file's own access rules come from the per-user folder; the bytes are flushed
// with FlushFileBuffers before the move.
std::expected<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                 const QString& tempSuffix,
                                                 QFileDevice::Permissions, WriteDurability) {
  const QString temp = path + tempSuffix;
  const auto written = files::writeFileDurably(
      QDir::toNativeSeparators(path).toStdWString(), QDir::toNativeSeparators(temp).toStdWString(),
      bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!written)
    return std::unexpected("cannot " + QString::fromLatin1(written.error().step) + " " + temp +
                           ": system error " + QString::number(written.error().code));
  return {};
}

#else

std::expected<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                 const QString& tempSuffix,
                                                 QFileDevice::Permissions permissions,
                                                 WriteDurability durability) {
  const QString temp = path + tempSuffix;
  auto fail = [&](const QString& why) -> std::expected<void, QString> {
    QFile::remove(temp);
    return std::unexpected(why);
  };
  // A temporary file left by an interrupted write would keep its own permissions.
  QFile::remove(temp);
  {
    // Unbuffered, so a short write shows at once instead of being lost in a later flush.
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions))
      return fail("cannot open " + temp + ": " + file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
      const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
      if (n <= 0) return fail("cannot write " + temp + ": " + file.errorString());
      done += n;
    }
    // On the disk before the rename, so a crash leaves the old file or the new one.
    if (durability == WriteDurability::flushed && ::fsync(file.handle()) != 0)
      return fail("cannot flush " + temp);
    file.close();
    if (file.error() != QFileDevice::NoError)
      return fail("cannot close " + temp + ": " + file.errorString());
  }
  if (QFileInfo(temp).size() != bytes.size()) return fail("short write to " + temp);
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), error);
  if (error) return fail("cannot replace " + path + ": " + QString::fromStdString(error.message()));
  return {};
}

#endif

}  // namespace vesk::foundation
