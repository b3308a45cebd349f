#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "providers/providers.h"
#include "updates/rulesets/ruleset_file_system.h"
#include "updates/rulesets/ruleset_manifest.h"
#include "updates/rulesets/ruleset_state.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::updates::testing {

// A rule-set file: "SRS", `formatVersion`, then `body` as a zlib stream.
QByteArray rulesetFile(const QByteArray& body, std::uint8_t formatVersion = 1);
// A body of `count` rules (LEB128 count, then one short rule each), distinct per `seed`.
QByteArray rulesetBody(std::uint64_t count, const std::string& seed);
// A well-formed file whose rules differ by `seed`.
QByteArray validRulesetFile(const std::string& seed, std::uint64_t rules = 3);
QByteArray leb128(std::uint64_t value);

// A set of named files with its manifest.
struct RulesetSet {
  RulesetManifest manifest;
  std::map<std::string, QByteArray> files;

  // The manifest listing `files` (in the order of `names`) at `version`.
  static RulesetSet make(const std::string& version, const std::vector<std::string>& names,
                         const std::string& seed);
  const QByteArray& file(const std::string& name) const { return files.at(name); }
};

// The names every test set lists, and what a folder holding a whole set lists.
const std::vector<std::string>& kSetNames();
const std::vector<std::string>& kSetFolderEntries();

// Writes a set into `folder` (files and MANIFEST); `only` limits which files are written.
void writeSet(const QString& folder, const RulesetSet& set,
              std::optional<std::vector<std::string>> only = std::nullopt);
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
bool exists(const QString& path);
// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> folderEntries(const QString& folder);

// A temporary base directory with a built-in set of its own (in a sibling folder), and stores
// over both. Retry waits are short.
class RulesetFixture {
 public:
  explicit RulesetFixture(const std::string& builtInVersion = "2025-01-15");

  const QString& base() const { return base_; }
  QString rulesets() const { return base_ + "/rulesets"; }
  QString staged() const { return base_ + "/rulesets-staged"; }
  QString stateFile() const { return base_ + "/rulesets-state.json"; }
  const RulesetSet& builtIn() const { return builtIn_; }
  QString builtInFolder() const { return root_.path() + "/builtin"; }

  RulesetStore store(std::shared_ptr<RulesetFileSystem> files = realRulesetFileSystem()) const;
  // A set with the built-in names at `version`, with files made from `seed`.
  RulesetSet set(const std::string& version, const std::string& seed) const;

  void installBuiltIn() const { writeSet(rulesets(), builtIn_); }
  void install(const RulesetSet& set) const { writeSet(rulesets(), set); }
  void writeState(const RulesetState& state) const;
  RulesetState state() const;
  std::optional<RulesetManifest> installedManifest() const;
  // Whether rulesets/ holds exactly the files `set` lists with its bytes, and its MANIFEST lists
  // the same version and digests.
  bool holds(const RulesetSet& set) const;

 private:
  QTemporaryDir root_;
  QString base_;
  RulesetSet builtIn_;
};

// Stands for the connection state in the updater's tests: up or down, as the test says.
class ConnectionSwitch : public foundation::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool up) { setState(up); }
};
extern foundation::NotifierProvider<ConnectionSwitch> connectionSwitchProvider;

// The program stopping at once, thrown by CrashingFileSystem. Not a std::exception, so nothing
// that handles failures can catch it.
struct SimulatedCrash {};

// The real file system that can refuse renames to chosen names and stop the program (throw
// SimulatedCrash) before its n-th change on disk.
class ScriptedFileSystem : public RulesetFileSystem {
 public:
  // Changes counted so far (writes, renames, removals, folders made).
  int changes() const { return changes_; }
  // Stop before change number `n` (0 is the first); -1 never.
  int crashAt = -1;
  // Renames whose target's last segment is listed fail (with "file in use").
  std::vector<QString> refuseRenamesTo;
  // Renames of any kind fail this many times first.
  int failRenamesFirst = 0;
  // Writes whose target's last segment is listed fail (with "disk full").
  std::vector<QString> refuseWritesTo;
  // Writes whose target's last segment is listed put other bytes on disk.
  std::vector<QString> garbleWritesTo;
  int renameAttempts = 0;

  FileResult<void> write(const QString& path, const QByteArray& bytes) override;
  FileResult<void> rename(const QString& from, const QString& to) override;
  FileResult<void> remove(const QString& path) override;
  FileResult<void> removeTree(const QString& folder) override;
  FileResult<void> makeFolder(const QString& folder) override;

 private:
  void change();
  int changes_ = 0;
};

}  // namespace vesk::updates::testing
