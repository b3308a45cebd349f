/*
 * Puts a downloaded rule-set set into rulesets/, or parks it in rulesets-staged/ when a file there
 * cannot be replaced. The set is checked against the built-in manifest, the installed one and the
 * saved state; then each download is written as a .tmp copy, read back and renamed over its
 * target. The new MANIFEST follows once the files are in place, and the state naming the version
 * as pending comes last. If a rename fails, the files already moved are put back from memory and
 * the downloads are staged for the next launch.
 */
#include "updates/rulesets/ruleset_install.h"

#include <algorithm>
#include <optional>

#include "updates/rulesets/ruleset_version.h"

namespace vesk::updates {

namespace {

using InstallOutcome = std::expected<RulesetInstallResult, std::string>;

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The pointer refers into `downloads`, so that list must outlive it and stay unchanged. Null means
// the file was not downloaded.
const QByteArray* downloaded(const DownloadedRulesets& downloads, const std::string& name) {
  for (const auto& [downloadedName, bytes] : downloads)
    if (downloadedName == name) return &bytes;
  return nullptr;
}

// The first check the set fails, or none.
std::optional<std::string> refusalOf(const RulesetStore& store, const RulesetManifest& manifest,
                                     const DownloadedRulesets& downloads,
                                     const RulesetManifest& builtIn,
                                     const std::optional<RulesetManifest>& installed,
                                     const RulesetState& state) {
  const std::string& v = manifest.version;
  if (manifest.schema != builtIn.schema)
    return "schema " + std::to_string(manifest.schema) + ", this build loads " +
           std::to_string(builtIn.schema);
  if (!sameRulesetFileList(manifest, builtIn)) return "file list differs from this build's";
  const auto listed = rulesetFileNames(manifest);
  // The digest loop below walks the manifest, so a download under an unlisted name would otherwise
  // reach rulesets/ without having been hashed.
  if (!std::ranges::all_of(downloads, [&](const auto& d) { return listed.contains(d.first); }))
    return "bytes for a file the manifest does not list";
  if (!parseRulesetVersion(v)) return "unreadable version";
  if (std::ranges::find(state.rejected, v) != state.rejected.end())
    return "version was rejected before";
  if (installed && !isNewerRulesetVersion(v, installed->version))
    return "not newer than the installed " + installed->version;
  // A set may arrive in part. With a, b and c listed and only b downloaded, b is hashed in memory,
  // while a and c must already have their listed digests on disk; otherwise the new MANIFEST would
  // describe files that are not there.
  for (const auto& file : manifest.files) {
    if (const QByteArray* bytes = downloaded(downloads, file.name)) {
      if (sha256Hex(*bytes) != lower(file.sha256)) return file.name + " does not match its digest";
    } else {
      auto path = store.fileIn(store.rulesetsDirectory(), file.name);
      if (!path || !store.fileMatchesDigest(*path, file.sha256))
        return file.name + " was not downloaded and the copy on disk is not the listed one";
    }
  }
  return std::nullopt;
}

// Writes each download beside its final name and reads it back; the error of the first write
// that failed.
FileResult<void> writeCopies(const RulesetStore& store, const DownloadedRulesets& downloads,
                             std::vector<std::string>& written) {
  for (const auto& [name, bytes] : downloads) {
    // Noted before the write, so that a half-written copy is also among those the caller deletes.
    written.push_back(name);
    auto target = store.fileIn(store.rulesetsDirectory(), name);
    if (!target) return std::unexpected(target.error());
    const QString temp = *target + ".tmp";
    if (auto done = store.files().write(temp, bytes); !done) return done;
    auto back = store.files().read(temp);
    if (!back) return std::unexpected(back.error());
    if (sha256Hex(*back) != sha256Hex(bytes))
      return std::unexpected(RulesetFileError{temp, "read back differs from what was written"});
  }
  return {};
}

// A file moved into place, with what it replaced (none when nothing was there).
struct MovedFile {
  std::string name;
  std::optional<QByteArray> previous;
};

// Puts back what the moved files replaced, so rulesets/ matches its MANIFEST again. What cannot
// be put back is settled at the next launch, when the staged set goes in whole.
QCoro::Task<void> putBack(RulesetStore store, std::vector<MovedFile> moved) {
  for (const auto& file : moved) {
    const QString target = *store.fileIn(store.rulesetsDirectory(), file.name);
    bool restored = false;
    // Where nothing stood before, undoing the move means deleting the new file. Old bytes go back
    // through a .tmp copy and a rename, so a failed write does not damage the target.
    if (!file.previous) {
      restored = store.files().remove(target).has_value();
    } else if (store.files().write(target + ".tmp", *file.previous)) {
      restored = co_await store.renameWithRetry(target + ".tmp", target);
    }
    if (!restored)
      store.logger().warning("could not put back rule-set " + file.name +
                             "; the launch check will settle it");
  }
}

}  // namespace

QCoro::Task<InstallOutcome> installDownloadedRulesets(RulesetStore store, RulesetManifest manifest,
                                                      DownloadedRulesets downloads) {
  const auto& log = store.logger();
  const std::string& v = manifest.version;
  auto refuse = [&](const std::string& reason) -> InstallOutcome {
    log.warning("rule-set download " + v + " refused: " + reason);
    return RulesetInstallResult{RulesetInstallStatus::refused, reason};
  };

  auto builtIn = store.loadBuiltInManifest();
  if (!builtIn) co_return std::unexpected(builtIn.error());
  const auto installed = store.readInstalledRulesetManifest();
  const RulesetState state = store.readRulesetState();
  if (auto reason = refusalOf(store, manifest, downloads, builtIn->manifest, installed, state))
    co_return refuse(*reason);

  if (auto made = store.files().makeFolder(store.rulesetsDirectory()); !made)
    co_return std::unexpected(made.error().toText());
  std::vector<std::string> written;
  if (auto copies = writeCopies(store, downloads, written); !copies) {
    // No file in rulesets/ has been replaced yet, so dropping the .tmp copies is all the undoing
    // needed.
    deleteRulesetTmpCopies(store, written);
    co_return refuse("could not write " + copies.error().path.toStdString() + ": " +
                     copies.error().message.toStdString());
  }

  std::vector<MovedFile> moved;
  std::vector<std::string> inUse;
  // A blocked file does not end the loop, so `inUse` names each one for the log. If two of five
  // are blocked, the message is "2 files in use" and the other three moves are undone.
  for (const auto& [name, bytes] : downloads) {
    // writeCopies has already resolved the same names without error, so the path is dereferenced
    // unchecked.
    const QString target = *store.fileIn(store.rulesetsDirectory(), name);
    MovedFile file{name, std::nullopt};
    if (store.files().isFile(target)) {
      // Kept to put the file back should another one refuse to move.
      auto previous = store.files().read(target);
      // Without its old bytes this file could not be put back later, so it counts as in use and is
      // left alone.
      if (!previous) {
        inUse.push_back(name);
        continue;
      }
      file.previous = std::move(*previous);
    }
    if (co_await store.renameWithRetry(target + ".tmp", target)) {
      moved.push_back(std::move(file));
    } else {
      inUse.push_back(name);
    }
  }

  if (!inUse.empty()) {
    // putBack uses the .tmp names itself, so the copies are deleted after it. The staging result
    // is looked at only after that cleanup, so a failed staging does not skip it.
    co_await putBack(store, std::move(moved));
    auto staged = stageDownloadedRulesets(store, manifest, downloads);
    std::vector<std::string> names;
    for (const auto& download : downloads) names.push_back(download.first);
    deleteRulesetTmpCopies(store, names);
    if (!staged) co_return std::unexpected(staged.error().toText());
    std::string joined;
    for (const auto& name : inUse) joined += (joined.empty() ? "" : ", ") + name;
    log.warning("rule-sets " + v + " staged for the next launch: " + joined +
                " could not be replaced");
    co_return RulesetInstallResult{RulesetInstallStatus::staged,
                                   std::to_string(inUse.size()) + " files in use"};
  }

  // If the program stops after a move but before this write, the old MANIFEST no longer matches
  // the files, and the launch check falls back to the bundled set.
  if (auto done =
          store.writeFileAtomically(store.rulesetsDirectory() + "/MANIFEST",
                                    QByteArray::fromStdString(encodeRulesetManifest(manifest)));
      !done)
    co_return std::unexpected(done.error().toText());
  // Built on the state read at the top, so the rejected list and the last check time carry over.
  RulesetState next = state;
  next.pending = v;
  if (auto done = store.writeRulesetState(next); !done)
    co_return std::unexpected(done.error().toText());
  log.info("rule-sets " + v + " installed (" + std::to_string(downloads.size()) + " changed)");
  co_return RulesetInstallResult{RulesetInstallStatus::installed,
                                 std::to_string(downloads.size()) + " changed"};
}

FileResult<void> stageDownloadedRulesets(const RulesetStore& store, const RulesetManifest& manifest,
                                         const DownloadedRulesets& downloads) {
  // Files of an earlier staged set would otherwise mix with this one.
  store.deleteStagedRulesets();
  const QString folder = store.stagedRulesetsDirectory();
  if (auto made = store.files().makeFolder(folder); !made) return made;
  for (const auto& [name, bytes] : downloads) {
    auto path = store.fileIn(folder, name);
    if (!path) return std::unexpected(path.error());
    if (auto done = store.files().write(*path, bytes); !done) return done;
  }
  // Written last, because the launch code turns down a staged set whose manifest it cannot read; a
  // half-filled folder is therefore not installed.
  return store.writeFileAtomically(folder + "/MANIFEST",
                                   QByteArray::fromStdString(encodeRulesetManifest(manifest)));
}

void deleteRulesetTmpCopies(const RulesetStore& store, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    auto path = store.fileIn(store.rulesetsDirectory(), name);
    // A copy that was renamed into place is no longer there. One that cannot be removed is left
    // for cleanRulesetTmpFiles at the next launch.
    if (path && store.files().isFile(*path + ".tmp")) (void)store.files().remove(*path + ".tmp");
  }
}

}  // namespace vesk::updates
