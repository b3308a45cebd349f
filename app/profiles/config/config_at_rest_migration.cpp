#include "profiles/config/config_at_rest_migration.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "logging/logger.h"
#include "profiles/config/config_files.h"

namespace vesk::profiles {
namespace {

foundation::Logger migrationLogger() { return foundation::namedLogger("config_migration"); }

// The sealed file did not open to the text that was sealed.
class SealVerificationError : public std::runtime_error {
 public:
  SealVerificationError() : std::runtime_error("the sealed file does not open to its plaintext") {}
};

// The names of the regular files directly in `folder`, in listing order. Throws when the folder
// cannot be listed.
std::vector<QString> filesIn(const QString& folder) {
  std::vector<QString> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(folder.toStdU16String()))) {
    std::error_code error;
    if (entry.is_regular_file(error))
      names.push_back(QString::fromStdU16String(entry.path().filename().u16string()));
  }
  return names;
}

void removeLogged(const QString& file) {
  const auto logger = migrationLogger();
  const QString name = QFileInfo(file).fileName();
  try {
    if (!fileExists(file)) return;
    removeFile(file);
    logger.info("removed stale plaintext " + name.toStdString());
  } catch (...) {
    logger.warning("could not remove " + name.toStdString() + ": " +
                   foundation::errorTypeName(std::current_exception()));
  }
}

}  // namespace

const std::vector<QString>& ConfigAtRestMigration::staleFileNames() {
  static const std::vector<QString> names{"current-config.json", "debug-profile-config.json",
                                          "debug-built-config.json", "goroutine-start.log",
                                          "goroutine-stop.log"};
  return names;
}

QCoro::Task<void> ConfigAtRestMigration::sealLegacyConfigs() {
  const QString folder = paths_.configsDirectory();
  if (!QFileInfo(folder).isDir()) co_return;
  for (const QString& name : filesIn(folder)) {
    if (!name.endsWith(".json") || name.endsWith(".tmp.json")) continue;
    const std::string id = name.chopped(5).toStdString();
    co_await sealOne(QDir(folder).filePath(name), id);
  }
}

QCoro::Task<void> ConfigAtRestMigration::sealOne(QString plainFile, std::string id) {
  const auto logger = migrationLogger();
  const QString sealedFile = paths_.sealedConfigFile(id);
  try {
    if (fileExists(sealedFile)) {
      // A sealed file that opens is the newer copy: the plaintext is only a leftover. One that
      // does not open is no copy at all, so the plaintext is sealed over it, unless the key is
      // what is missing.
      const auto opened = co_await cipher_->openSealedConfig(readFileBytes(sealedFile), id);
      if (opened) {
        removeFile(plainFile);
        reached("plaintext removed", id);
        co_return;
      }
      if (opened.error() == ConfigCipherRejection::keyUnavailable)
        throw ConfigCipherException(ConfigCipherRejection::keyUnavailable);
    }
    const QByteArray plain = readFileBytes(plainFile);
    const std::string text(plain.constData(), static_cast<std::size_t>(plain.size()));
    const QByteArray sealed = co_await cipher_->sealConfig(text, id);
    replaceFileContent(sealedFile, sealed);
    reached("sealed file written", id);
    // The plaintext is the only other copy: it goes only once the sealed file opens again.
    const auto reopened = co_await cipher_->openSealedConfig(readFileBytes(sealedFile), id);
    if (!reopened || *reopened != text) {
      removeFile(sealedFile);
      throw SealVerificationError();
    }
    removeFile(plainFile);
    reached("plaintext removed", id);
    logger.info("sealed legacy config for [" + id + "]");
  } catch (...) {
    logger.warning("could not seal legacy config for [" + id +
                   "]: " + foundation::errorTypeName(std::current_exception()));
  }
}

QCoro::Task<void> ConfigAtRestMigration::removeStalePlaintext() {
  const QDir data(QDir(dataDir_).filePath("data"));
  for (const QString& name : staleFileNames()) removeLogged(data.filePath(name));
  const QString folder = paths_.configsDirectory();
  if (QFileInfo(folder).isDir()) {
    for (const QString& name : filesIn(folder))
      if (name.endsWith(".tmp.json")) removeLogged(QDir(folder).filePath(name));
  }
  co_return;
}

}  // namespace vesk::profiles
