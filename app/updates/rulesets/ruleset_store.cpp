#include "updates/rulesets/ruleset_store.h"

#include <stdexcept>

#include <QDir>

namespace vesk::updates {

RulesetStore::RulesetStore(QString dataDir, std::vector<std::chrono::milliseconds> retryDelays)
    : dataDir_(std::move(dataDir)), retryDelays_(std::move(retryDelays)) {}

QCoro::Task<void> RulesetStore::settleRulesetsAtStart() {
  // The installed set lives in "rulesets"; the bundle and the staged updates come with the
  // rule-set updates.
  if (!QDir(dataDir_).mkpath("rulesets"))
    throw std::runtime_error("cannot create the rule-set folder");
  co_return;
}

}  // namespace vesk::updates
