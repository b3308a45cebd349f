#include "profiles/config/config_at_rest_migration.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "files/folder_listing.h"
#include "logging/logger.h"
#include "profiles/config/config_files.h"

namespace vesk::profiles {
namespace {

foundation::Logger migrationLogger() { return foundation::namedLogger("config_migration"); }

// Why one legacy file was not sealed: the name of the failure's type, which the warning gives.
using Sealing = std::expected<bool, std::string>;

std::unexpected<std::string> failedWith(std::string_view typeName) {
  return std::unexpected(std::string(typeName));
}

constexpr std::string_view kFileFailure = FileSystemError::kTypeName;
// The key is missing: sealing would throw ConfigCipherException.
constexpr std::string_view kKeyFailure = "ConfigCipherException";
constexpr std::string_view kCipherFailure = "ConfigCipherFault";
// The sealed file did not open to the text that was sealed.
constexpr std::string_view kVerificationFailure = "SealVerificationError";

// The names of the regular files directly in `folder`, in listing order. Throws when the folder
// cannot be listed. A name that is not valid text is left out; with `report`, each gives a
// Warning (never the name's bytes).
std::vector<QString> filesIn(const QString& folder, bool report) {
  auto listing = foundation::listFolderFiles(folder);
  if (!listing)
    throw std::filesystem::filesystem_error("cannot list the configs folder", listing.error());
  if (report) {
    for (int i = 0; i < listing->unreadableNames; ++i)
      migrationLogger().warning(
          "skipped a file in the configs folder whose name is not valid text");
  }
  return std::move(listing->files);
}

void removeLogged(const QString& file) {
  if (!fileExists(file)) return;
  const auto logger = migrationLogger();
  const std::string name = QFileInfo(file).fileName().toStdString();
  if (removeFile(file))
    logger.info("removed stale plaintext " + name);
  else
    logger.warning("could not remove " + name + ": " + std::string(kFileFailure));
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
  for (const QString& name : filesIn(folder, true)) {
    if (!name.endsWith(".json") || name.endsWith(".tmp.json")) continue;
    const std::string id = name.chopped(5).toStdString();
    co_await sealOne(QDir(folder).filePath(name), id);
  }
}

QCoro::Task<void> ConfigAtRestMigration::sealOne(QString plainFile, std::string id) {
  const auto logger = migrationLogger();
  const Sealing sealing = co_await trySealOne(std::move(plainFile), id);
  if (!sealing)
    logger.warning("could not seal legacy config for [" + id + "]: " + sealing.error());
  else if (*sealing)
    logger.info("sealed legacy config for [" + id + "]");
}

QCoro::Task<Sealing> ConfigAtRestMigration::trySealOne(QString plainFile, std::string id) {
  const QString sealedFile = paths_.sealedConfigFile(id);
  if (fileExists(sealedFile)) {
    // A sealed file that opens is the newer copy: the plaintext is only a leftover. One that
    // the file's own faults keep shut is no copy at all, so the plaintext is sealed over it;
    // without the key, or with a cipher that cannot run, nothing can be judged yet.
    const auto existing = readFileBytes(sealedFile);
    if (!existing) co_return failedWith(kFileFailure);
    const auto opened = co_await cipher_->openSealedConfig(*existing, id);
    if (opened) {
      if (!removeFile(plainFile)) co_return failedWith(kFileFailure);
      reached("plaintext removed", id);
      co_return false;
    }
    const auto* rejection = std::get_if<ConfigCipherRejection>(&opened.error());
    if (!rejection) co_return failedWith(kCipherFailure);
    if (*rejection == ConfigCipherRejection::keyUnavailable) co_return failedWith(kKeyFailure);
  }
  const auto plain = readFileBytes(plainFile);
  if (!plain) co_return failedWith(kFileFailure);
  const std::string text(plain->constData(), static_cast<std::size_t>(plain->size()));
  const auto sealed = co_await seal(text, id);
  if (!sealed) co_return failedWith(sealed.error());
  if (!replaceFileContent(sealedFile, sealed->bytes)) co_return failedWith(kFileFailure);
  reached("sealed file written", id);
  // The plaintext is the only other copy: it goes only once the sealed file opens again.
  const auto written = readFileBytes(sealedFile);
  if (!written) co_return failedWith(kFileFailure);
  const auto reopened = co_await cipher_->openSealedConfig(*written, id);
  if (!reopened || *reopened != text) {
    static_cast<void>(removeFile(sealedFile));
    co_return failedWith(kVerificationFailure);
  }
  if (!removeFile(plainFile)) co_return failedWith(kFileFailure);
  reached("plaintext removed", id);
  co_return true;
}

QCoro::Task<std::expected<ConfigAtRestMigration::Sealed, std::string_view>>
ConfigAtRestMigration::seal(std::string text, std::string id) {
  // Sealing throws these two, as its callers elsewhere expect.
  std::string_view failure;
  try {
    co_return Sealed{co_await cipher_->sealConfig(std::move(text), std::move(id))};
  } catch (const ConfigCipherException&) {
    failure = kKeyFailure;
  } catch (const ConfigSealError&) {
    failure = kCipherFailure;
  }
  co_return std::unexpected(failure);
}

QCoro::Task<void> ConfigAtRestMigration::removeStalePlaintext() {
  const QDir data(QDir(dataDir_).filePath("data"));
  for (const QString& name : staleFileNames()) removeLogged(data.filePath(name));
  const QString folder = paths_.configsDirectory();
  if (QFileInfo(folder).isDir()) {
    for (const QString& name : filesIn(folder, false))
      if (name.endsWith(".tmp.json")) removeLogged(QDir(folder).filePath(name));
  }
  co_return;
}

}  // namespace vesk::profiles
