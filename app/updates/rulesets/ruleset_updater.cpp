/*
 * Ties a periodic check of the rule-set mirror to the connection state. build() creates the
 * scheduler and has connectionUpProvider switch it on and off; the scheduler calls back into
 * runRulesetMirrorCheck(), which collects its inputs from the providers and passes them to
 * runCheck(), and the outcome is either a delay or an error text. The check and the scheduler's
 * cancel callback share one Flight, so a cancel reaches the token registered last.
 */
#include "updates/rulesets/ruleset_updater.h"

#include "directories/app_directories.h"
#include "http/app_http_client.h"
#include "logging/logger.h"
#include "providers/providers.h"
#include "updates/bounded_fetch.h"
#include "updates/connection_up.h"
#include "updates/rulesets/ruleset_mirror.h"
#include "updates/rulesets/ruleset_store.h"
#include "updates/updates_build_settings.h"

namespace vesk::updates {

using namespace std::chrono_literals;

namespace {

using CheckOutcome = std::expected<std::chrono::milliseconds, std::string>;

}  // namespace

foundation::Provider<RulesetUpdaterSettings> rulesetUpdaterSettingsProvider(
    "rulesetUpdaterSettingsProvider", [](foundation::Ref&) {
      return RulesetUpdaterSettings{
          .baseUrl = kContentHostBaseUrl,
          .builtInSource = BuiltInRulesetSource(),
          .retryDelays = defaultRulesetRetryDelays(),
          .clock = [] { return QDateTime::currentDateTimeUtc(); },
      };
    });

foundation::NotifierProvider<RulesetUpdater> rulesetUpdaterProvider("rulesetUpdaterProvider");

foundation::Unit RulesetUpdater::build() {
  const auto settings = ref().read(rulesetUpdaterSettingsProvider);
  // Captured by value below, so the cancel callback reaches the token without going through the
  // updater.
  auto flight = flight_;
  scheduler_ = std::make_shared<PeriodicCheckScheduler>(
      [this] { return runRulesetMirrorCheck(); },
      [this, settings]() -> std::chrono::milliseconds {
        // Both bounds are included: with the default 30 s base and 90 s spread, a draw of 0 gives
        // 30 s and a draw of 90 gives 120 s.
        std::uniform_int_distribution<long> spread(0, settings.firstDelaySpread.count());
        return settings.firstDelayBase + std::chrono::seconds(spread(random_));
      },
      1h,
      [flight] {
        if (flight->token) flight->token->cancel();
      });
  // The dispose hook and the connection listener hold the scheduler weakly, so neither keeps it
  // alive after the updater lets go of it.
  std::weak_ptr<PeriodicCheckScheduler> weak = scheduler_;
  ref().onDispose([weak] {
    if (auto scheduler = weak.lock()) scheduler->stop();
  });
  ref().listen(
      connectionUpProvider,
      [weak](const bool*, const bool& up) {
        if (auto scheduler = weak.lock()) scheduler->setEnabled(up);
      },
      true);
  return {};
}

namespace {

// The check itself, on copies only: the updater may be disposed while it runs.
QCoro::Task<CheckOutcome> runCheck(QCoro::Task<foundation::AppDirectories> directories,
                                   std::shared_ptr<foundation::AppHttpClient> client,
                                   RulesetUpdaterSettings settings, foundation::CancelToken token) {
  const foundation::AppDirectories dirs = co_await std::move(directories);
  RulesetMirror mirror{
      .store = RulesetStore(dirs.dataDir, settings.retryDelays, settings.builtInSource),
      .fetch = boundedFetcher(client, token),
      .baseUrl = settings.baseUrl,
      .clock = settings.clock,
  };
  CheckOutcome outcome = co_await checkRulesetMirror(std::move(mirror));
  co_return outcome;
}

}  // namespace

QCoro::Task<CheckOutcome> RulesetUpdater::runRulesetMirrorCheck() {
  const foundation::Logger log("ruleset_update");
  // Everything the check needs is taken now, before it first waits.
  auto directories = ref().readFuture(foundation::appDirectoriesProvider);
  const auto settings = ref().read(rulesetUpdaterSettingsProvider);
  std::shared_ptr<foundation::AppHttpClient> client;
  // A client that cannot be provided ends the check as an ordinary failure, before any token is
  // registered.
  try {
    client = ref().read(foundation::httpClientProvider);
  } catch (const std::exception& error) {
    log.warning("rule-set mirror check failed", error.what());
    co_return std::unexpected(std::string(error.what()));
  }
  // A local copy, because the updater's members must not be touched after the wait below.
  const auto flight = flight_;
  const foundation::CancelToken token;
  flight->token = token;
  // If check 2 starts while check 1 is still unwinding, the count is 2 when check 1 resumes with
  // number 1, so it leaves the newer token in place.
  const auto number = ++flight->checks;
  CheckOutcome outcome = co_await runCheck(std::move(directories), client, settings, token);
  // Only this check's token is dropped: a later check may have its own by now.
  if (flight->checks == number) flight->token.reset();
  if (!outcome) log.warning("rule-set mirror check failed", outcome.error());
  co_return outcome;
}

}  // namespace vesk::updates
