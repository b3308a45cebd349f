#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "logging/logger.h"
#include "updates/rulesets/builtin_ruleset_source.h"
#include "updates/rulesets/ruleset_file_system.h"
#include "updates/rulesets/ruleset_manifest.h"
#include "updates/rulesets/ruleset_state.h"

namespace vesk::updates {

// The waits between the attempts of a rename: four attempts in about ten seconds.
const std::vector<std::chrono::milliseconds>& defaultRulesetRetryDelays();

// The built-in set's manifest as shipped and as read.
struct BuiltInRulesetManifest {
  std::string text;
  RulesetManifest manifest;
};

// The routing rule sets on disk under the app's data folder:
//   rulesets/             the installed set, its files and MANIFEST
//   rulesets-staged/      a set waiting for the next launch
//   rulesets-state.json   the pending, rejected and last-checked versions
// A cheap value: everything stores share lives on disk and in the one serial chain
// (runRulesetStoreOperation), through which every change runs.
class RulesetStore {
 public:
  explicit RulesetStore(
      QString baseDirectory,
      std::vector<std::chrono::milliseconds> retryDelays = defaultRulesetRetryDelays(),
      BuiltInRulesetSource builtInSource = BuiltInRulesetSource(),
      std::shared_ptr<RulesetFileSystem> files = realRulesetFileSystem());

  const QString& baseDirectory() const { return baseDirectory_; }
  const BuiltInRulesetSource& builtInSource() const { return builtInSource_; }
  RulesetFileSystem& files() const { return *files_; }

  QString rulesetsDirectory() const;
  QString stagedRulesetsDirectory() const;
  QString rulesetStateFile() const;
  // "<folder>/<name>" for a name the manifests may list; an error for any other name, so no
  // listed name reaches outside the folder.
  FileResult<QString> fileIn(const QString& folder, const std::string& name) const;

  // ---- state and manifests ----
  // The state on disk; the empty state when the file is missing or unreadable (with a Warning).
  RulesetState readRulesetState() const;
  FileResult<void> writeRulesetState(const RulesetState& state) const;
  // "<folder>/MANIFEST"; none when missing, or unreadable (with a Warning).
  std::optional<RulesetManifest> readRulesetManifest(const QString& folder) const;
  std::optional<RulesetManifest> readInstalledRulesetManifest() const;
  // The built-in manifest, loaded and parsed; the error says which of the two failed.
  std::expected<BuiltInRulesetManifest, std::string> loadBuiltInManifest() const;

  // ---- file operations ----
  // Writes "<path>.tmp", flushed, then renames it over `path` once. A failed rename leaves the
  // ".tmp" file for the start-up clean-up.
  FileResult<void> writeFileAtomically(const QString& path, const QByteArray& bytes) const;
  // Renames, retrying after each of the retry delays; false (with a Warning) when every attempt
  // was refused.
  QCoro::Task<bool> renameWithRetry(QString from, QString to) const;
  // Whether the file exists and its SHA-256 is `digest` (compared in lower case).
  bool fileMatchesDigest(const QString& path, std::string_view digest) const;
  // Puts the built-in set in rulesets/: files that do not match are replaced, stale ones pruned,
  // then MANIFEST written from the text as shipped.
  QCoro::Task<FileResult<void>> extractBuiltInRulesets(BuiltInRulesetManifest builtIn) const;
  // Deletes the ".srs" files in rulesets/ that `manifest` does not list.
  void pruneStaleRulesets(const RulesetManifest& manifest) const;
  void deleteStagedRulesets() const;

  const foundation::Logger& logger() const { return logger_; }

 private:
  QString baseDirectory_;
  std::vector<std::chrono::milliseconds> retryDelays_;
  BuiltInRulesetSource builtInSource_;
  std::shared_ptr<RulesetFileSystem> files_;
  foundation::Logger logger_{"ruleset_store"};
};

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(const QByteArray& bytes);

}  // namespace vesk::updates
