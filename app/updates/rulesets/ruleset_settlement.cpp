/*
 * Brings rulesets/ back to a set that matches its MANIFEST at launch. settle moves in a staged set
 * if it is still acceptable, clears .tmp leftovers, checks the installed files against their
 * digests and then either keeps them or extracts the bundled set. Moving comes before checking, so
 * that a half-finished move shows up as a digest mismatch and is replaced by the bundled set. The
 * saved state is read once, passed along the steps and written back where one of them changes it.
 */
#include "updates/rulesets/ruleset_settlement.h"

#include <algorithm>

#include "updates/rulesets/ruleset_store_chain.h"
#include "updates/rulesets/ruleset_version.h"

namespace vesk::updates {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::ranges::find(list, value) != list.end();
}

// The staged set may replace the installed one: it reads, fits this build, was never rejected
// and is newer than what is installed.
bool stagedSetAcceptable(const std::optional<RulesetManifest>& staged,
                         const std::optional<RulesetManifest>& installed,
                         const RulesetManifest& builtIn, const RulesetState& state) {
  if (!staged || !parseRulesetVersion(staged->version)) return false;
  // The set may have been staged by a build with another schema or file list, so both are compared
  // with this build's before anything moves.
  if (staged->schema != builtIn.schema || !sameRulesetFileList(*staged, builtIn)) return false;
  if (contains(state.rejected, staged->version)) return false;
  return !installed || isNewerRulesetVersion(staged->version, installed->version);
}

// The staged files to move, in the listed order; none when a file is neither staged intact nor
// already in place.
std::optional<std::vector<std::string>> stagedFilesToMove(const RulesetStore& store,
                                                          const RulesetManifest& staged) {
  std::vector<std::string> moves;
  for (const auto& file : staged.files) {
    auto stagedPath = store.fileIn(store.stagedRulesetsDirectory(), file.name);
    auto installedPath = store.fileIn(store.rulesetsDirectory(), file.name);
    if (!stagedPath || !installedPath) return std::nullopt;
    // A file absent from staging is either one the set did not change or one that an interrupted
    // launch already moved; both are fine if the copy in rulesets/ has the listed digest. With a
    // and b listed and a already moved, only b is returned.
    if (store.files().isFile(*stagedPath)) {
      if (!store.fileMatchesDigest(*stagedPath, file.sha256)) return std::nullopt;
      moves.push_back(file.name);
    } else if (!store.fileMatchesDigest(*installedPath, file.sha256)) {
      return std::nullopt;
    }
  }
  return moves;
}

// Moves the staged set into rulesets/; the state to go on with, or why it stopped.
QCoro::Task<std::expected<RulesetState, std::string>> moveStagedSet(RulesetStore store,
                                                                    RulesetManifest staged,
                                                                    std::vector<std::string> moves,
                                                                    RulesetState state) {
  const auto& log = store.logger();
  if (auto made = store.files().makeFolder(store.rulesetsDirectory()); !made)
    co_return std::unexpected(made.error().toText());
  for (const auto& name : moves) {
    // stagedFilesToMove resolved both paths for this name, so they are dereferenced unchecked.
    const QString from = *store.fileIn(store.stagedRulesetsDirectory(), name);
    const QString to = *store.fileIn(store.rulesetsDirectory(), name);
    if (!co_await store.renameWithRetry(from, to)) {
      log.warning("staged rule-set " + name +
                  " could not be installed; the launch check will settle it");
      // The MANIFEST is still the old one, so files already moved no longer match it;
      // checkInstalledRulesets finds that and the bundled set is extracted. If the very first
      // rename fails, nothing has changed and the old set can stay.
      co_return state;
    }
  }
  // Comes after the last move, so the new MANIFEST does not stand beside files still waiting to be
  // moved.
  if (auto written =
          store.writeFileAtomically(store.rulesetsDirectory() + "/MANIFEST",
                                    QByteArray::fromStdString(encodeRulesetManifest(staged)));
      !written)
    co_return std::unexpected(written.error().toText());
  RulesetState next = state;
  next.pending = staged.version;
  if (auto written = store.writeRulesetState(next); !written)
    co_return std::unexpected(written.error().toText());
  log.info("staged rule-sets " + staged.version + " installed (" + std::to_string(moves.size()) +
           " files)");
  co_return next;
}

QCoro::Task<std::expected<void, std::string>> settle(RulesetStore store) {
  const auto& log = store.logger();
  auto builtIn = store.loadBuiltInManifest();
  // Without the bundled manifest there is nothing to compare with or to fall back to, so settling
  // ends here and leaves the disk as it is.
  if (!builtIn) {
    log.error("failed to read the bundled rule-set MANIFEST", builtIn.error());
    co_return std::unexpected(builtIn.error());
  }
  RulesetState state = store.readRulesetState();
  // The result may carry a new `pending`, so the later steps must use it rather than the state as
  // first read.
  state = co_await installStagedRulesets(store, builtIn->manifest, state);
  cleanRulesetTmpFiles(store);
  // Read only now, since the staged set may just have replaced the MANIFEST.
  const auto installed = store.readInstalledRulesetManifest();
  const bool allMatch =
      installed && checkInstalledRulesets(store, store.rulesetsDirectory(), *installed);
  const auto decision = decideRulesetChoice(builtIn->manifest, installed, allMatch, state.rejected);
  // Copied out because `builtIn` is moved into the extraction below, while the version is still
  // needed for the last log line; `fileCount` is taken early for the same reason.
  const std::string builtInVersion = builtIn->manifest.version;

  if (decision.choice == RulesetChoice::keepInstalled) {
    // decideRulesetChoice keeps the set only when a manifest was read, so `installed` has a value
    // in this branch.
    log.debug("rule-sets kept (" + decision.reason + ")");
    // A pending version that is not the installed one is left over from an interrupted
    // change; nothing would ever confirm or revert it.
    if (state.pending && *state.pending != installed->version) {
      log.info("pending rule-sets " + *state.pending + " are not installed; clearing");
      RulesetState next = state;
      next.pending.reset();
      if (auto written = store.writeRulesetState(next); !written)
        co_return std::unexpected(written.error().toText());
    }
    co_return std::expected<void, std::string>();
  }

  log.info("extracting bundled rule-sets " + builtInVersion + ": " + decision.reason);
  const auto fileCount = builtIn->manifest.files.size();
  if (auto extracted = co_await store.extractBuiltInRulesets(std::move(*builtIn)); !extracted)
    co_return std::unexpected(extracted.error().toText());
  // The extracted set replaces whatever was pending, and with no last check time the mirror can be
  // asked again without waiting out the day. The rejected list stays, so a rejected version is not
  // fetched again.
  if (state.pending || state.lastCheck) {
    RulesetState next = state;
    next.pending.reset();
    next.lastCheck.reset();
    if (auto written = store.writeRulesetState(next); !written)
      co_return std::unexpected(written.error().toText());
  }
  log.info("rule-sets extracted (" + std::to_string(fileCount) + " files, version " +
           builtInVersion + ")");
  co_return std::expected<void, std::string>();
}

}  // namespace

QCoro::Task<std::expected<void, std::string>> settleRulesetsAtStart(RulesetStore store) {
  co_return co_await runRulesetStoreOperation<std::expected<void, std::string>>(
      [store] { return settle(store); });
}

QCoro::Task<RulesetState> installStagedRulesets(RulesetStore store, RulesetManifest builtIn,
                                                RulesetState state) {
  if (!store.files().isFolder(store.stagedRulesetsDirectory())) co_return state;
  RulesetState result = state;
  const auto staged = store.readRulesetManifest(store.stagedRulesetsDirectory());
  const auto installed = store.readInstalledRulesetManifest();
  if (stagedSetAcceptable(staged, installed, builtIn, state)) {
    if (auto moves = stagedFilesToMove(store, *staged)) {
      auto moved = co_await moveStagedSet(store, *staged, std::move(*moves), state);
      if (moved) {
        result = std::move(*moved);
      } else {
        store.logger().warning("staged rule-sets unusable, discarding", moved.error());
      }
    }
  }
  // Runs whatever the outcome, also after a failed move, so a set that cannot go in is not tried
  // again at each launch.
  store.deleteStagedRulesets();
  co_return result;
}

void cleanRulesetTmpFiles(const RulesetStore& store) {
  const QString folder = store.rulesetsDirectory();
  if (!store.files().isFolder(folder)) return;
  auto names = store.files().listFiles(folder);
  if (!names) {
    store.logger().debug("tmp cleanup: " + names.error().toText());
    return;
  }
  for (const QString& name : *names) {
    // isPlainRulesetFileName bars names ending in .tmp, so no file listed in a parsed manifest is
    // caught here.
    if (!name.endsWith(".tmp")) continue;
    // A failure ends the cleanup but not the launch: the digest check looks only at listed files,
    // so a stray copy does not affect it.
    if (auto removed = store.files().remove(folder + "/" + name); !removed) {
      store.logger().debug("tmp cleanup: " + removed.error().toText());
      return;
    }
  }
}

bool checkInstalledRulesets(const RulesetStore& store, const QString& folder,
                            const RulesetManifest& manifest) {
  const auto& log = store.logger();
  // Stops at the first bad file, since one is enough for the bundled set to be extracted. Files
  // the manifest does not list are not looked at, and an empty list passes.
  for (const auto& file : manifest.files) {
    auto path = store.fileIn(folder, file.name);
    if (!path) {
      log.warning("rule-set " + file.name + " unreadable: " + path.error().toText());
      return false;
    }
    if (!store.files().isFile(*path)) {
      log.info("rule-set " + file.name + " missing");
      return false;
    }
    auto bytes = store.files().read(*path);
    if (!bytes) {
      log.warning("rule-set " + file.name + " unreadable: " + bytes.error().toText());
      return false;
    }
    // The parser keeps a digest's case as written, so it is lowered here before the comparison.
    std::string wanted = file.sha256;
    std::ranges::transform(wanted, wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    if (sha256Hex(*bytes) != wanted) {
      log.warning("rule-set " + file.name + " failed its checksum");
      return false;
    }
  }
  return true;
}

RulesetDecision decideRulesetChoice(const RulesetManifest& builtIn,
                                    const std::optional<RulesetManifest>& installed,
                                    bool allFilesMatch, const std::vector<std::string>& rejected) {
  using enum RulesetChoice;
  // The first test that fails gives the logged reason, and an installed set must pass them all to
  // be kept. The file digests come last, so a wrong schema or version is named ahead of a damaged
  // file.
  if (!installed) return {extractBundled, "no rule-sets on disk"};
  const std::string& v = installed->version;
  const std::string& bv = builtIn.version;
  if (installed->schema != builtIn.schema)
    return {extractBundled, "schema " + std::to_string(installed->schema) +
                                " on disk, this build loads " + std::to_string(builtIn.schema)};
  if (!sameRulesetFileList(*installed, builtIn))
    return {extractBundled, "file list differs from this build's"};
  const auto installedAt = parseRulesetVersion(v);
  if (!installedAt) return {extractBundled, "unreadable version " + v};
  if (contains(rejected, v)) return {extractBundled, "version " + v + " was rejected"};
  const auto builtInAt = parseRulesetVersion(bv);
  // When both versions parse, an equal or newer one goes on to the digest test and an older one is
  // replaced. If the bundled version does not parse there is no order to go by, and a difference
  // in the text is enough to extract.
  if (builtInAt ? *installedAt < *builtInAt : v != bv)
    return {extractBundled, v + " is older than this build's " + bv};
  if (!allFilesMatch) return {extractBundled, "a file fails its digest"};
  // Both remaining results keep the set; the reason tells a newer download from the version this
  // build ships.
  if (builtInAt && *installedAt > *builtInAt) return {keepInstalled, "downloaded " + v};
  return {keepInstalled, "current"};
}

}  // namespace vesk::updates
