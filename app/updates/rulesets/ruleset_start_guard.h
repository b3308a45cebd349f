#pragma once

#include <expected>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/connection/core_start_guard.h"
#include "logging/logger.h"
#include "records/enum_names.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::updates {

VESK_ENUM(RulesetStartAction, none, revert, revertAndRetry)

// Trusts a downloaded rule-set set only once the core has started on it: a successful start
// confirms the pending set; a start the core refuses while a downloaded set is in use may revert
// it to the built-in set, reject its version and, when the core named a rule set, start once more.
// Its own trouble never changes a start's result.
class RulesetStartGuard final : public core::CoreStartGuard {
 public:
  explicit RulesetStartGuard(RulesetStore store) : store_(std::move(store)) {}

  QCoro::Task<core::CoreStartResult> guardCoreStart(core::CoreStartOperation start) override;

  const RulesetStore& store() const { return store_; }

 private:
  // The result to answer, or the guard's own trouble.
  using GuardOutcome = std::expected<core::CoreStartResult, std::string>;

  QCoro::Task<GuardOutcome> guarded(core::CoreStartOperation start, core::CoreStartResult result);
  QCoro::Task<GuardOutcome> handleRefusedStart(const core::ConnectionFailure& failure,
                                               core::CoreStartResult result,
                                               core::CoreStartOperation start);

  RulesetStore store_;
  foundation::Logger logger_{"ruleset_start_guard"};
};

RulesetStartAction decideRulesetStartAction(const std::string& errorText, bool downloadedInUse,
                                            bool pendingInUse);
// Whether the text names a rule set ("rule-set", "rule_set" or "ruleset" in any case).
bool rulesetErrorNamesRuleset(const std::string& errorText);
// The core's refusal text when it is one the rule sets may be to blame for; else none.
std::optional<std::string> coreStartErrorText(const core::ConnectionFailure& failure);
// The installed version when it is not the built-in one; none when nothing is installed. Fails
// when the built-in manifest does not load.
std::expected<std::optional<std::string>, std::string> downloadedRulesetVersionInUse(
    const RulesetStore& store);

// Through the store chain: clears `pending` after a successful start.
QCoro::Task<std::expected<void, std::string>> confirmPendingRulesets(RulesetStore store);
// Through the store chain: rejects `version`, removes a staged set and extracts the built-in set.
QCoro::Task<std::expected<void, std::string>> revertToBuiltInRulesets(RulesetStore store,
                                                                      std::string version);

}  // namespace vesk::updates
