#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "records/enum_names.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::updates {

VESK_ENUM(RulesetChoice, extractBundled, keepInstalled)

struct RulesetDecision {
  RulesetChoice choice;
  std::string reason;
  bool operator==(const RulesetDecision&) const = default;
};

// Once per launch, before the core is set up: installs a staged set, removes leftovers of
// interrupted writes, checks the installed files and keeps them or extracts the built-in set.
// Fails only when the built-in manifest does not load or the extraction fails. Runs the
// settlement through the store chain.
QCoro::Task<std::expected<void, std::string>> settleRulesetsAtStart(RulesetStore store);

// The settlement's steps, for the chain's operation and for tests.
QCoro::Task<RulesetState> installStagedRulesets(RulesetStore store, RulesetManifest builtIn,
                                                RulesetState state);
void cleanRulesetTmpFiles(const RulesetStore& store);
bool checkInstalledRulesets(const RulesetStore& store, const QString& folder,
                            const RulesetManifest& manifest);
// The first of the nine rules that applies.
RulesetDecision decideRulesetChoice(const RulesetManifest& builtIn,
                                    const std::optional<RulesetManifest>& installed,
                                    bool allFilesMatch, const std::vector<std::string>& rejected);

}  // namespace vesk::updates
