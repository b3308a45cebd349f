#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <QDateTime>

#include "async/unit.h"
#include "http/cancel_token.h"
#include "providers/providers.h"
#include "updates/periodic_check_scheduler.h"
#include "updates/rulesets/builtin_ruleset_source.h"

namespace vesk::updates {

// What the rule-set updater's checks are made of; tests put the stand-ins here.
struct RulesetUpdaterSettings {
  // The content host: https, no trailing slash.
  std::string baseUrl;
  BuiltInRulesetSource builtInSource;
  std::vector<std::chrono::milliseconds> retryDelays;
  // The first check waits `firstDelayBase` plus a random whole number of seconds up to
  // `firstDelaySpread`.
  std::chrono::seconds firstDelayBase{30};
  std::chrono::seconds firstDelaySpread{90};
  std::function<QDateTime()> clock;
};
extern foundation::Provider<RulesetUpdaterSettings> rulesetUpdaterSettingsProvider;

// Looks for a newer rule-set set on the content host's mirror while the connection is up: the
// first check 30 to 120 s after connecting, then when each check says (at most once a day, an
// hour after a failure). A disconnect stops the timer and aborts the fetch in flight.
class RulesetUpdater : public foundation::Notifier<foundation::Unit> {
 public:
  foundation::Unit build() override;

  const PeriodicCheckScheduler& scheduler() const { return *scheduler_; }

 private:
  // The cancellation token of the check in flight, shared with that check.
  struct Flight {
    std::optional<foundation::CancelToken> token;
    std::uint64_t checks = 0;
  };

  QCoro::Task<std::expected<std::chrono::milliseconds, std::string>> runRulesetMirrorCheck();

  std::mt19937 random_{std::random_device{}()};
  std::shared_ptr<Flight> flight_ = std::make_shared<Flight>();
  std::shared_ptr<PeriodicCheckScheduler> scheduler_;
};

extern foundation::NotifierProvider<RulesetUpdater> rulesetUpdaterProvider;

}  // namespace vesk::updates
