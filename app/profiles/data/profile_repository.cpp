/*
 * Pairs each profile row with its sealed configuration files and keeps the two in step across
 * interrupted runs. Storing writes the file before the row, and deleting removes the row before
 * the files, so a run that stops in between leaves at worst a file without a row. initRepository
 * clears such files and should finish before other operations start, since its sweep would also
 * take the file of a profile whose row is not inserted yet. Operations that return Done pass
 * through `guarded`, which turns exceptions into failure values.
 */
#include "profiles/data/profile_repository.h"

#include <set>

#include <QDir>
#include <QFileInfo>

#include "files/folder_listing.h"

#include "logging/logger.h"
#include "profiles/config/config_files.h"
#include "profiles/data/stream_values.h"
#include "profiles/model/profile_mapping.h"

namespace vesk::profiles {
namespace {

using foundation::ProfileEntriesCompanion;
using foundation::ProfileEntry;

foundation::Logger repositoryLogger() { return foundation::loggerFor<ProfileRepository>(); }

// The profile a file of the configs folder belongs to: "<id>.enc", "<id>.standby.enc", what
// their interrupted writes leave ("<...>.enc.tmp"), and the legacy "<id>.json" and
// "<id>.tmp.json". None for any other name.
std::optional<std::string> profileIdOfConfigFile(QString name) {
  // Cutting only ".tmp" lets the name fall through to the next test: "a.standby.enc.tmp" becomes
  // "a.standby.enc", then "a.standby", then "a".
  if (name.endsWith(".enc.tmp")) name.chop(4);
  if (name.endsWith(".enc")) {
    name.chop(4);
    // This must stay ahead of the plain ".json" test, which would turn "a.tmp.json" into the id
    // "a.tmp" and make the file look like an orphan.
    if (name.endsWith(".standby")) name.chop(8);
  } else if (name.endsWith(".tmp.json")) {
    name.chop(9);
  } else if (name.endsWith(".json")) {
    name.chop(5);
  } else {
    return std::nullopt;
  }
  // A bare ".enc" or ".json" names no profile, so the sweep leaves it alone.
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

// Runs one operation of the repository. A failure it reports passes unchanged; what a step
// throws becomes its ProfileFailure: a seal without a key `configUnreadable`, anything else
// (database and file errors) `unexpected`.
QCoro::Task<ProfileRepository::Done> guarded(QCoro::Task<ProfileRepository::Done> operation) {
  using Done = ProfileRepository::Done;
  std::exception_ptr error;
  try {
    // A QCoro task starts running when it is created and keeps its exception until awaited, so
    // this await is where the operation's errors surface.
    co_return co_await std::move(operation);
  } catch (const ConfigCipherException&) {
    co_return Done(std::unexpected(ProfileConfigUnreadable{}));
  } catch (...) {
    error = std::current_exception();
  }
  co_return Done(std::unexpected(profileFailureOf(error)));
}

// A stream whose errors (of the source or of `map`) arrive as failure values.
template <class T, class V, class Fn>
foundation::Stream<std::expected<V, ProfileFailure>> asResults(
    const foundation::Stream<T>& source, Fn map,
    std::function<void(std::exception_ptr)> onFailure = {}) {
  using Out = std::expected<V, ProfileFailure>;
  // mapOrFail turns a throw of `map` into a stream error, so the single error handler below covers
  // both the source and the mapping.
  const auto mapped = mapOrFail(source, [map](const T& value) { return Out(map(value)); });
  return foundation::Stream<Out>(
      [mapped, onFailure](foundation::StreamHandlers<Out> out) -> foundation::Subscription {
        auto onData = out.onData;
        return mapped.listen(
            onData,
            [onData, onFailure](std::exception_ptr error) {
              // The hook runs first, so the error is logged before the listener reacts to the
              // failure value. The failure goes through onData; the listener's own onError is not
              // used.
              if (onFailure) onFailure(error);
              if (onData) onData(Out(std::unexpected(profileFailureOf(error))));
            },
            out.onDone);
      });
}

}  // namespace

ProfileRepository::ProfileRepository(std::shared_ptr<ProfileDataSource> dataSource,
                                     ProfilePathResolver paths,
                                     std::shared_ptr<ProfileConfigCipher> cipher)
    : dataSource_(std::move(dataSource)), paths_(std::move(paths)), cipher_(std::move(cipher)) {}

// The order matters: the folder must exist before it is listed, and surplus rows must go before
// the sweep, so that files left by their removal already count as orphans.
QCoro::Task<ProfileRepository::Done> ProfileRepository::initRepository() {
  // The lambda captures by reference and is a temporary of this full expression, which lasts until
  // the await completes. Storing the task first and awaiting it later would destroy the closure
  // while the task may still need it. The same holds for the other guarded operations.
  co_return co_await guarded([&]() -> QCoro::Task<Done> {
    valueOrThrow(ensureDirectory(paths_.configsDirectory()));
    co_await reduceToSingleProfile();
    co_await removeOrphanConfigs();
    co_return Done();
  }());
}

foundation::Stream<ProfileRepository::Result<std::vector<ProfileEntity>>>
ProfileRepository::watchAllProfiles() {
  return asResults<std::vector<ProfileEntry>, std::vector<ProfileEntity>>(
      dataSource_->watchSortedRows(ProfilesSort::lastUpdate, SortMode::ascending),
      [](const std::vector<ProfileEntry>& rows) {
        std::vector<ProfileEntity> profiles;
        profiles.reserve(rows.size());
        // If one row cannot be mapped, the whole list arrives as a failure. The subscription
        // stays, so a later change of the table can deliver a full list again.
        for (const auto& row : rows) profiles.push_back(profileFromEntry(row));
        return profiles;
      });
}

foundation::Stream<ProfileRepository::Result<std::optional<ProfileEntity>>>
ProfileRepository::watchActiveProfile() {
  return asResults<std::optional<ProfileEntry>, std::optional<ProfileEntity>>(
      dataSource_->watchActiveProfileRow(),
      [](const std::optional<ProfileEntry>& row) -> std::optional<ProfileEntity> {
        // No active row is a successful, empty result, distinct from a failure.
        if (!row) return std::nullopt;
        return profileFromEntry(*row);
      },
      [](std::exception_ptr error) {
        repositoryLogger().error("error watching active profile", foundation::errorText(error));
      });
}

// Not run through `guarded`: an empty result means no such row, while errors from the query or
// from mapping the row reach the caller as exceptions. The same goes for profileByUrl.
QCoro::Task<std::optional<ProfileEntity>> ProfileRepository::profileById(std::string id) {
  const auto row = co_await dataSource_->profileRowById(std::move(id));
  if (!row) co_return std::nullopt;
  std::optional<ProfileEntity> profile(profileFromEntry(*row));
  co_return profile;
}

QCoro::Task<std::optional<ProfileEntity>> ProfileRepository::profileByUrl(std::string url) {
  const auto row = co_await dataSource_->profileRowByUrl(std::move(url));
  if (!row) co_return std::nullopt;
  std::optional<ProfileEntity> profile(profileFromEntry(*row));
  co_return profile;
}

QCoro::Task<ProfileRepository::Result<std::string>> ProfileRepository::loadSealedConfig(
    std::string id, ConfigSlot slot) {
  using Out = Result<std::string>;
  const auto logger = repositoryLogger();
  // The stem both names the file and goes to the cipher, as it did when sealing. Both sides must
  // derive it alike, or the stored text will not open.
  const std::string stem = ProfilePathResolver::slotStem(id, slot);
  const QString file = paths_.sealedConfigFile(stem);
  if (!fileExists(file)) {
    logger.warning("no stored config for [" + stem + "]");
    co_return Out(std::unexpected(ProfileConfigUnreadable{}));
  }
  auto opened = co_await cipher_->openSealedConfig(valueOrThrow(readFileBytes(file)), stem);
  if (opened) co_return Out(std::move(*opened));
  // Null when the error is something other than a rejection, which means the cipher did not get to
  // judge the file.
  const auto* rejection = std::get_if<ConfigCipherRejection>(&opened.error());
  // Only the file's own faults discard it: without the key, or with a cipher that cannot run,
  // it may well open on a later run.
  const bool keyMissing = rejection && *rejection == ConfigCipherRejection::keyUnavailable;
  // An error that is no rejection keeps the file, as does keyUnavailable; any other rejection
  // discards it. The caller receives the same failure in each case.
  const bool keep = !rejection || keyMissing;
  logger.error("stored config for [" + stem + "] could not be opened (" +
               sealedConfigFailureText(opened.error()) + ")" +
               (keyMissing ? "; keeping it, the key was unreadable"
                           : (keep ? "; keeping it" : "; discarding")));
  // A file that cannot be removed fails to open again next time; nothing more to do.
  if (!keep) static_cast<void>(removeFile(file));
  co_return Out(std::unexpected(ProfileConfigUnreadable{}));
}

QCoro::Task<void> ProfileRepository::writeSealed(std::string stem, QString file,
                                                 std::string config) {
  // Sealing comes first because it throws without a key, before the folder or an existing file has
  // been touched.
  QByteArray sealed = co_await cipher_->sealConfig(std::move(config), stem);
  valueOrThrow(ensureDirectory(QFileInfo(file).absolutePath()));
  valueOrThrow(replaceFileContent(file, sealed));
}

// On insert the companion must carry the same id as `id`; otherwise the next sweep finds no row
// for the new file and removes it.
QCoro::Task<ProfileRepository::Done> ProfileRepository::storeProfile(
    std::string id, bool update, std::string config, ProfileEntriesCompanion companion) {
  co_return co_await guarded([&]() -> QCoro::Task<Done> {
    co_await writeSealed(id, paths_.sealedConfigFile(id), std::move(config));
    // Runs only once the sealed file is written, so a failed write does not cost the profile its
    // older copy.
    removeLegacyPlainConfig(id);
    if (update) {
      // If the row has vanished meanwhile, the data source logs that and returns normally, so the
      // operation still reports success.
      co_await dataSource_->updateProfileRow(id, std::move(companion));
    } else {
      co_await dataSource_->insertProfileRow(std::move(companion));
    }
    co_return Done();
  }());
}

// Touches neither the row nor the primary file, and does not check that the profile exists; a
// standby file without a row goes at the next sweep.
QCoro::Task<ProfileRepository::Done> ProfileRepository::storeStandbyConfig(std::string id,
                                                                           std::string config) {
  co_return co_await guarded([&]() -> QCoro::Task<Done> {
    co_await writeSealed(ProfilePathResolver::slotStem(id, ConfigSlot::standby),
                         paths_.configFileForSlot(id, ConfigSlot::standby), std::move(config));
    repositoryLogger().debug("standby config sealed for [" + id + "]");
    co_return Done();
  }());
}

QCoro::Task<ProfileRepository::Done> ProfileRepository::deleteProfile(std::string id,
                                                                      bool makeFirstActive) {
  co_return co_await guarded([&]() -> QCoro::Task<Done> {
    // If this throws, the files stay with their row and the profile remains usable as before.
    co_await dataSource_->deleteProfileRow(id, makeFirstActive);
    deleteSealedConfigs(id);
    co_return Done();
  }());
}

void ProfileRepository::deleteSealedConfigs(const std::string& id) {
  for (const auto slot : {ConfigSlot::primary, ConfigSlot::standby}) {
    const QString file = paths_.configFileForSlot(id, slot);
    // The test keeps a profile without a standby file from logging a warning. The leftover of a
    // write is removed outside it, because it can exist without the finished file.
    if (fileExists(file)) {
      if (const auto removed = removeFile(file); !removed)
        repositoryLogger().warning("failed to delete sealed [" + foundation::enumName(slot) +
                                   "] config for [" + id +
                                   "]: " + std::string(FileSystemError::kTypeName));
    }
    // What an interrupted write left beside it holds the same sealed bytes; it goes too.
    static_cast<void>(removeFile(file + ".tmp"));
  }
  removeLegacyPlainConfig(id);
}

// Usually neither file exists, and then this does nothing; storeProfile can therefore call it on
// every store.
void ProfileRepository::removeLegacyPlainConfig(const std::string& id) {
  for (const auto& file : {paths_.legacyPlainConfigFile(id), paths_.legacyTempConfigFile(id)}) {
    if (!fileExists(file)) continue;
    if (const auto removed = removeFile(file); !removed)
      repositoryLogger().warning("failed to remove legacy plaintext config for [" + id +
                                 "]: " + std::string(FileSystemError::kTypeName));
  }
}

QCoro::Task<void> ProfileRepository::reduceToSingleProfile() {
  // Descending order makes the first row the best one to keep when none is active: a usable
  // profile updated last week wins over an expired one updated yesterday.
  const std::vector<ProfileEntry> rows = co_await firstValueOf(
      dataSource_->watchSortedRows(ProfilesSort::lastUpdate, SortMode::descending));
  // A lone inactive profile is activated, since nothing else would be active.
  if (rows.size() == 1 && !rows.front().active) {
    co_await dataSource_->updateProfileRow(rows.front().id,
                                           ProfileEntriesCompanion{.active = true});
    co_return;
  }
  if (rows.size() <= 1) co_return;
  auto keep = std::ranges::find_if(rows, [](const ProfileEntry& row) { return row.active; });
  if (keep == rows.end()) keep = rows.begin();
  const ProfileEntry kept = *keep;
  repositoryLogger().info("reducing " + std::to_string(rows.size()) +
                          " profiles to single-profile install; keeping [" + kept.id + "]");
  // The rows go in one transaction, then the files: a run that ends between the two leaves
  // files without a row, which removeOrphanConfigs takes at the next start.
  co_await dataSource_->keepOnlyProfileRow(kept.id);
  for (const auto& row : rows)
    if (row.id != kept.id) deleteSealedConfigs(row.id);
}

QCoro::Task<void> ProfileRepository::removeOrphanConfigs() {
  // If the query fails, firstValueOf throws and nothing is deleted; a failed read is never
  // mistaken for an empty table, which would make every config file an orphan.
  const std::vector<ProfileEntry> rows = co_await firstValueOf(
      dataSource_->watchSortedRows(ProfilesSort::lastUpdate, SortMode::descending));
  std::set<std::string> ids;
  for (const auto& row : rows) ids.insert(row.id);
  const QString folder = paths_.configsDirectory();
  const auto listing = foundation::listFolderFiles(folder);
  // A folder that cannot be listed holds nothing to sweep now; the next start tries again.
  if (!listing) co_return;
  for (const QString& name : listing->files) {
    const auto id = profileIdOfConfigFile(name);
    // With only the row "a" stored, "a.standby.enc" stays, "b.enc.tmp" is removed, and "notes.txt"
    // stays because it yields no id.
    if (!id || ids.contains(*id)) continue;
    if (removeFile(QDir(folder).filePath(name)))
      repositoryLogger().info("removed config file of no profile [" + name.toStdString() + "]");
    else
      repositoryLogger().warning("failed to remove config file of no profile [" +
                                 name.toStdString() +
                                 "]: " + std::string(FileSystemError::kTypeName));
  }
}

}  // namespace vesk::profiles
