#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <qcoro/qcorotask.h>

#include "http/cancel_token.h"
#include "providers/providers.h"
#include "updates/app_update/app_update_manifest_source.h"
#include "updates/app_update/app_update_settings.h"
#include "updates/app_update/app_update_state.h"
#include "updates/app_update/app_update_view.h"
#include "updates/periodic_check_scheduler.h"

namespace vesk::updates {

// The app's self-update. While connected it asks the content host every 12 hours for a newer
// build, keeps the last valid offer and prompts for it by a fixed rule; on the user's word it
// downloads the installer, checks it, disconnects, starts it and quits; at the next start it
// reports whether the update took and reconnects. Its state is what the update dialog and the
// about screen's row show. Everything runs on the UI thread.
class AppUpdateChecker : public foundation::Notifier<AppUpdateState>,
                         public std::enable_shared_from_this<AppUpdateChecker> {
 public:
  AppUpdateState build() override;

  // One check through the content host; none without a build number. `force` skips the 12-hour
  // gate. The offer in the state follows the result unless an install runs.
  QCoro::Task<std::optional<AppUpdateCheckResult>> checkForUpdate(bool force);
  // The scheduler's check: a check, a prompt when the rule says so, and the next delay.
  QCoro::Task<std::expected<std::chrono::milliseconds, std::string>> runUpdateCheckTick();
  // Shows the update dialog for the offer (one at a time) and records the answer.
  QCoro::Task<void> promptForUpdate();
  // The about screen's check: forced, prompts for what it finds; `notDue` while one runs.
  QCoro::Task<AppUpdateOutcome> manualUpdateCheck();
  void setUpdatePhase(std::optional<AppUpdatePhase> phase);
  // The running build number; none (and a warning) when the app information has none.
  QCoro::Task<std::optional<std::int64_t>> runningBuildNumber();

  // Downloads, checks and starts the installer of `offer`, then quits; a failure leaves a failed
  // phase. Ignored while an install runs.
  QCoro::Task<void> downloadAndInstallUpdate(AppUpdateManifest offer);
  // The user's cancel of the running download.
  void cancelUpdateDownload();

  // The start-up work: clean the updates folder, report the outcome of an install, put a stored
  // offer back on offer.
  QCoro::Task<void> initAppUpdate();
  QCoro::Task<void> checkInstallOutcome(std::int64_t runningBuild);
  QCoro::Task<void> reconnectAfterUpdate();

  const PeriodicCheckScheduler& scheduler() const { return *scheduler_; }

 private:
  // A cancellation token with the number of the flow that made it, so a flow clears only its own.
  struct Flight {
    std::uint64_t number = 0;
    foundation::CancelToken token;
  };
  // Clears the flight numbered `number` from `slot` when it goes out of scope, by return or by
  // an exception.
  class FlightEnd {
   public:
    FlightEnd(std::optional<Flight>& slot, std::uint64_t number) : slot_(slot), number_(number) {}
    FlightEnd(const FlightEnd&) = delete;
    FlightEnd& operator=(const FlightEnd&) = delete;
    ~FlightEnd();

   private:
    std::optional<Flight>& slot_;
    std::uint64_t number_;
  };

  bool live() const { return !disposed_; }
  void updateState(const std::function<void(AppUpdateState&)>& change);
  QCoro::Task<AppUpdatePreferences> preferences();

  AppUpdateSettings settings_;
  std::shared_ptr<PeriodicCheckScheduler> scheduler_;
  std::mt19937 random_{std::random_device{}()};
  std::optional<Flight> checkFlight_;
  std::optional<Flight> downloadFlight_;
  std::uint64_t flights_ = 0;
  bool cancelledByUser_ = false;
  std::optional<std::int64_t> promptedBuildThisRun_;
  bool dialogOpen_ = false;
  bool disposed_ = false;
};

extern foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider;

}  // namespace vesk::updates
