#include "files/atomic_file.h"

#include <filesystem>

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vesk::foundation {

std::expected<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                 const QString& tempSuffix,
                                                 WriteDurability durability) {
  const QString temp = path + tempSuffix;
  auto fail = [&](const QString& why) -> std::expected<void, QString> {
    QFile::remove(temp);
    return std::unexpected(why);
  };
  {
    // Unbuffered, so a short write shows at once instead of being lost in a later flush.
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
      return fail("cannot open " + temp + ": " + file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
      const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
      if (n <= 0) return fail("cannot write " + temp + ": " + file.errorString());
      done += n;
    }
#ifndef _WIN32
    if (durability == WriteDurability::flushed && ::fsync(file.handle()) != 0)
      return fail("cannot flush " + temp);
#endif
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

}  // namespace vesk::foundation
