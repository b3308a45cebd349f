#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "records/enum_names.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::updates {

VESK_ENUM(RulesetInstallStatus, installed, refused, staged)

struct RulesetInstallResult {
  RulesetInstallStatus status;
  std::string message;
  bool operator==(const RulesetInstallResult&) const = default;
};

// Downloaded files by name, in the order they were fetched (the manifest's order).
using DownloadedRulesets = std::vector<std::pair<std::string, QByteArray>>;

// Checks a downloaded set once more, writes and proves each changed file, moves them into place
// and records the set as pending. Fails (rather than refuses) only when the built-in manifest does
// not load or a write outside the checks fails. A file that cannot be replaced (in use) puts every
// moved file back and stages the whole set for the next launch instead. Call it through the store
// chain.
QCoro::Task<std::expected<RulesetInstallResult, std::string>> installDownloadedRulesets(
    RulesetStore store, RulesetManifest manifest, DownloadedRulesets downloads);

// rulesets-staged/ afresh with every downloaded file and the set's MANIFEST.
FileResult<void> stageDownloadedRulesets(const RulesetStore& store, const RulesetManifest& manifest,
                                         const DownloadedRulesets& downloads);
// Removes "rulesets/<name>.tmp" of each name; errors are ignored.
void deleteRulesetTmpCopies(const RulesetStore& store, const std::vector<std::string>& names);

}  // namespace vesk::updates
