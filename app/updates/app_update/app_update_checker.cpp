/*
 * Finds app updates, offers them, and downloads and starts the installer. A scheduler runs
 * periodic checks while the connection is up; these and manual checks meet in checkForUpdate,
 * which puts the offer into the state that promptForUpdate shows. downloadAndInstallUpdate then
 * moves the phase through downloading, verifying and installing. It records the attempted build
 * before the installer starts, so that initAppUpdate can report success or failure at a later
 * start. Coroutines hold a shared pointer to the checker and test live() after waits, since it may
 * be disposed meanwhile.
 */
#include "updates/app_update/app_update_checker.h"

#include <charconv>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "account/notices/in_app_notification_controller.h"
#include "async/timeout.h"
#include "async/unhandled_errors.h"
#include "directories/app_info.h"
#include "http/app_http_client.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "preferences/preferences_providers.h"
#include "updates/app_update/installer_download.h"
#include "updates/app_update/installer_launch.h"
#include "updates/app_update/installer_verification.h"
#include "updates/app_update/update_connection.h"
#include "updates/app_update/update_launch_flags.h"
#include "updates/app_update/update_prompt_rule.h"
#include "updates/app_update/updates_folder.h"
#include "updates/connection_up.h"

namespace vesk::updates {

using namespace std::chrono_literals;

namespace {

using TickOutcome = std::expected<std::chrono::milliseconds, std::string>;

// Also the wait after a tick that could not check at all, for instance without a build number.
constexpr std::chrono::milliseconds kCheckInterval = 12h;
constexpr std::int64_t kMegabyte = 1048576;

foundation::Logger logger() { return foundation::namedLogger("app_update"); }

std::string versionAndBuild(const AppUpdateManifest& manifest) {
  return manifest.version + " (" + std::to_string(manifest.build) + ")";
}

// The class name of a caught error, for the log lines that name it.
std::string errorType(const std::exception& error) {
  return foundation::classNameOf(typeid(error));
}

}  // namespace

// Gives up the slot when a flow ends, but only if the slot still carries that flow's number. If
// flow 3 ends after flow 4 has stored its token, the slot stays and flow 4 can still be cancelled.
AppUpdateChecker::FlightEnd::~FlightEnd() {
  // A later flow may have its own token by now.
  if (slot_ && slot_->number == number_) slot_.reset();
}

foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider("appUpdateCheckerProvider");

AppUpdateState AppUpdateChecker::build() {
  settings_ = ref().read(appUpdateSettingsProvider);
  // The scheduler belongs to this object, so a strong pointer in its callback would make the two
  // keep each other alive.
  const std::weak_ptr<AppUpdateChecker> weak = weak_from_this();
  scheduler_ = std::make_shared<PeriodicCheckScheduler>(
      [weak]() -> QCoro::Task<TickOutcome> {
        const auto self = weak.lock();
        if (!self || !self->live()) co_return std::unexpected(std::string("disposed"));
        TickOutcome outcome = co_await self->runUpdateCheckTick();
        co_return outcome;
      },
      // Called while this holder asks the scheduler to start, so it is there.
      [this]() -> std::chrono::milliseconds {
        // Both ends are included and the draw is in whole seconds: a spread count of 300 adds 0 to
        // 300 seconds to the base delay.
        std::uniform_int_distribution<long> spread(0, settings_.firstDelaySpread.count());
        return settings_.firstDelayBase + std::chrono::seconds(spread(random_));
      },
      1h,
      [this] {
        // Stops the check whose token is in the slot; a download has its own token and is not
        // affected.
        if (checkFlight_) checkFlight_->token.cancel();
      });
  ref().onDispose([this] {
    disposed_ = true;
    scheduler_->stop();
    if (downloadFlight_) downloadFlight_->token.cancel();
  });
  ref().listen(
      connectionUpProvider,
      [this](const bool*, const bool& up) {
        // The scheduler follows the connection both ways, whereas a download lost with the
        // connection is not resumed when it returns.
        scheduler_->setEnabled(up);
        // A download needs the connection; losing it ends the download as failed.
        if (!up && downloadFlight_) downloadFlight_->token.cancel();
      },
      true);
  // After this build has given the first state.
  QTimer::singleShot(0, [weak] {
    if (const auto self = weak.lock(); self && self->live())
      foundation::runDetached(self->initAppUpdate());
  });
  return AppUpdateState{};
}

// Works on a copy and sets it as a whole. After disposal the change is dropped, so callers may
// report progress after a wait without testing live() themselves.
void AppUpdateChecker::updateState(const std::function<void(AppUpdateState&)>& change) {
  if (!live()) return;
  AppUpdateState next = state();
  change(next);
  setState(std::move(next));
}

void AppUpdateChecker::setUpdatePhase(std::optional<AppUpdatePhase> phase) {
  updateState([&](AppUpdateState& state) { state.phase = phase; });
}

QCoro::Task<AppUpdatePreferences> AppUpdateChecker::preferences() {
  auto store = co_await ref().readFuture(foundation::sharedPreferencesProvider);
  co_return AppUpdatePreferences(std::move(store));
}

QCoro::Task<std::optional<std::int64_t>> AppUpdateChecker::runningBuildNumber() {
  // Keeps the checker alive while this coroutine is suspended, even if its other owners let go of
  // it.
  const auto self = shared_from_this();
  const auto info = co_await ref().readFuture(foundation::appInfoProvider);
  const auto& text = info.buildNumber;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text has to be a number of at least 1. "42" passes; "42b" fails because parsing
  // stops before the end, and "0" or a number too large for 64 bits fails too.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1) {
    logger().warning("app update: no build number, not checking");
    co_return std::nullopt;
  }
  co_return number;
}

// An empty result means that no check took place, because the build number is missing or the
// checker is disposed; errors from the check itself are thrown. A finished check replaces the
// offer in the state, also with none, unless an update is being worked on.
QCoro::Task<std::optional<AppUpdateCheckResult>> AppUpdateChecker::checkForUpdate(bool force) {
  const auto self = shared_from_this();
  const auto running = co_await runningBuildNumber();
  if (!running || !live()) co_return std::nullopt;
  const std::shared_ptr<const foundation::AppHttpClient> client =
      ref().read(foundation::httpClientProvider);
  const auto preferences = co_await this->preferences();
  if (!live()) co_return std::nullopt;
  // Checks and downloads draw from the same counter, so a number is not reused between them.
  const Flight flight{++flights_, foundation::CancelToken()};
  checkFlight_ = flight;
  const AppUpdateManifestSource source{
      .preferences = preferences,
      .fetch = boundedFetcher(client, flight.token),
      .manifestUrl = appUpdateManifestUrl(settings_.contentHost),
      .runningBuild = *running,
      .keys = settings_.keys,
      .clock = settings_.clock,
  };
  std::optional<AppUpdateCheckResult> result;
  {
    // The scope gives up the token as soon as the check ends, by result or by exception, before
    // the state is updated.
    const FlightEnd end(checkFlight_, flight.number);
    result = co_await source.runManifestCheck(force);
  }
  // The offer being installed stays.
  if (live() && !isBusyPhase(state().phase))
    updateState([&](AppUpdateState& state) { state.offer = result->offer; });
  co_return result;
}

// One scheduled check. The value returned is the wait until the next one, while an error name
// tells the scheduler that this one failed.
QCoro::Task<TickOutcome> AppUpdateChecker::runUpdateCheckTick() {
  const auto self = shared_from_this();
  try {
    const auto result = co_await checkForUpdate(false);
    if (!result) co_return kCheckInterval;
    if (result->offer && live()) {
      // The last prompt and the skipped build come from the store; the build prompted in this run
      // is held in memory and is forgotten at exit.
      const auto preferences = co_await this->preferences();
      const PromptBookkeeping bookkeeping{
          .promptedAt = preferences.promptedAt(),
          .promptedBuild = preferences.promptedBuild(),
          .promptedBuildThisRun = promptedBuildThisRun_,
          .skippedBuild = preferences.skippedBuild(),
      };
      // Detached, because the prompt lasts until the user answers and the tick has to return its
      // delay before that.
      if (shouldPromptForOffer(*result->offer, settings_.clock().toUTC(), bookkeeping))
        foundation::runDetached(promptForUpdate());
    }
    co_return result->delay;
  } catch (const std::exception& error) {
    // The scheduler waits its error delay after this.
    logger().warning("app update: check failed (" + errorType(error) + ")", error.what());
    co_return std::unexpected(errorType(error));
  }
}

QCoro::Task<void> AppUpdateChecker::promptForUpdate() {
  const auto self = shared_from_this();
  if (!live()) co_return;
  // A copy, so the build recorded and the build shown stay the same even if a check changes the
  // offer while the dialog is open.
  const auto offer = state().offer;
  const auto view = ref().read(appUpdateViewProvider);
  // A view that gives no hasNavigator is taken to have one.
  const bool navigator = view->showUpdateDialog && (!view->hasNavigator || view->hasNavigator());
  if (!offer || !navigator || dialogOpen_) co_return;
  // Set before the first wait, so a scheduled and a manual check cannot both open a dialog.
  dialogOpen_ = true;
  promptedBuildThisRun_ = offer->build;

  std::optional<AppUpdateChoice> answer;
  std::optional<AppUpdatePreferences> preferences;
  std::exception_ptr error;
  try {
    preferences = co_await this->preferences();
    // Stored before the dialog opens, so the prompt counts even if the app ends without an answer.
    co_await preferences->setPrompted(offer->build, settings_.clock().toUTC());
    answer = co_await view->showUpdateDialog(*offer);
  } catch (const std::exception&) {
    // Rethrown once the dialog's bookkeeping is undone.
    error = std::current_exception();
  }
  dialogOpen_ = false;
  // A failed install is over once its dialog is closed: the next opening shows the offer.
  if (live() && state().phase && std::holds_alternative<UpdateFailed>(*state().phase))
    setUpdatePhase(std::nullopt);
  if (error) std::rethrow_exception(error);
  // Closing the dialog without an answer is not a skip, so the build is not marked as skipped.
  if (answer == AppUpdateChoice::skip) {
    logger().info("app update: " + versionAndBuild(*offer) + " skipped");
    co_await preferences->setSkippedBuild(offer->build);
  }
}

QCoro::Task<AppUpdateOutcome> AppUpdateChecker::manualUpdateCheck() {
  const auto self = shared_from_this();
  // A second request during a manual check reports notDue and leaves the running one alone.
  if (!live() || state().checking) co_return AppUpdateOutcome::notDue;
  updateState([](AppUpdateState& state) { state.checking = true; });
  // Stays as the answer when checkForUpdate returns empty, which is not an exception.
  AppUpdateOutcome outcome = AppUpdateOutcome::failed;
  try {
    const auto result = co_await checkForUpdate(true);
    if (result) {
      outcome = result->outcome;
      // Asked for: no prompt rule applies.
      if (outcome == AppUpdateOutcome::offered) foundation::runDetached(promptForUpdate());
    }
  } catch (const std::exception& error) {
    logger().info("app update: manual check failed (" + errorType(error) + ")");
    outcome = AppUpdateOutcome::failed;
  }
  // Errors derived from std::exception are caught above, so a failed check also gets here and lets
  // the next request through.
  updateState([](AppUpdateState& state) { state.checking = false; });
  co_return outcome;
}

void AppUpdateChecker::cancelUpdateDownload() {
  // The slot is empty once the download has ended, so verifying and installing cannot be cancelled
  // here.
  if (!downloadFlight_) return;
  // Set before the token is cancelled, so that the download flow finds it when it decides between
  // a quiet return and a failure.
  cancelledByUser_ = true;
  downloadFlight_->token.cancel();
}

// Takes the offer by value, so a later check that changes the state does not affect the installer
// being fetched. Each failure leaves through its own return, after setting the phase and deleting
// the file concerned.
QCoro::Task<void> AppUpdateChecker::downloadAndInstallUpdate(AppUpdateManifest offer) {
  const auto self = shared_from_this();
  // There is no wait between this test and setting the downloading phase, so two calls cannot both
  // get through.
  if (!live() || isBusyPhase(state().phase)) co_return;
  const auto log = logger();
  const QString folder = ref().read(updatesFolderProvider);
  const QString installer =
      QDir(folder).filePath(QString::fromStdString(offer.installerFileName()));
  // The final name appears only after a complete download, by the rename below.
  const QString part = installer + ".part";
  const auto connection = ref().read(updateConnectionProvider);
  const auto view = ref().read(appUpdateViewProvider);
  const Flight flight{++flights_, foundation::CancelToken()};
  downloadFlight_ = flight;
  // Clears what an earlier cancelled download left behind, or a failure of this one would pass for
  // a cancel.
  cancelledByUser_ = false;
  const auto size = offer.installer.size;
  setUpdatePhase(UpdateDownloading{0, size});
  log.info("app update: downloading " + versionAndBuild(offer));

  std::optional<DownloadFailure> failure;
  std::optional<AppUpdatePreferences> preferences;
  // The download's token goes with the download, whatever ends it.
  std::optional<FlightEnd> downloadEnd(std::in_place, downloadFlight_, flight.number);
  try {
    const std::shared_ptr<const foundation::AppHttpClient> client =
        ref().read(foundation::httpClientProvider);
    // If this throws, the flow ends in the failure branch, so preferences is set wherever it is
    // used further down.
    preferences = co_await this->preferences();
    if (!prepareUpdatesFolder(folder)) {
      failure = DownloadFileFailure{"the updates folder cannot be made the app's own"};
    } else if ((QFile::exists(part) && !QFile::remove(part)) ||
               (QFile::exists(installer) && !QFile::remove(installer))) {
      failure = DownloadFileFailure{"an earlier download cannot be deleted"};
    } else {
      // Starting at -1 lets the first report through, even at 0 bytes. After that 1500000 and
      // 2000000 both count as megabyte 1, so the second is dropped, and 2097152 is reported as
      // megabyte 2.
      std::int64_t lastMegabyte = -1;
      const auto written =
          co_await downloadToFile(client, settings_.contentHost + "/" + offer.installer.path, part,
                                  flight.token, size, [&](std::int64_t bytes) {
                                    // The dialog moves in whole megabytes.
                                    if (bytes / kMegabyte == lastMegabyte) return;
                                    lastMegabyte = bytes / kMegabyte;
                                    setUpdatePhase(UpdateDownloading{bytes, size});
                                  });
      if (!written) {
        failure = written.error();
      } else if (!QFile::rename(part, installer)) {
        failure = DownloadFileFailure{"the download cannot be moved into place"};
      }
    }
  } catch (const std::exception& error) {
    // No HTTP client or no preference store: nothing was downloaded.
    failure = DownloadFileFailure{error.what()};
  }
  // Given up before the disconnect further down, so the connection listener finds no download to
  // cancel when the app itself takes the connection down.
  downloadEnd.reset();
  if (failure) {
    // A lost connection cancels the same token, so this flag is what tells it from the user's
    // cancel: the user gets the offer back, a lost connection shows as a failed download.
    if (cancelledByUser_) {
      log.info("app update: download cancelled");
    } else {
      log.info("app update: download failed (" + downloadFailureText(*failure) + ")");
    }
    QFile::remove(part);
    setUpdatePhase(cancelledByUser_
                       ? std::nullopt
                       : std::optional<AppUpdatePhase>(UpdateFailed{UpdateFailure::download}));
    co_return;
  }

  setUpdatePhase(UpdateVerifying{});
  // A value is the reason for refusing the file; an empty result lets it through.
  if (const auto refusal = co_await verifyDownloadedInstaller(installer, offer.installer)) {
    log.warning("app update: downloaded installer refused: " + *refusal);
    QFile::remove(installer);
    setUpdatePhase(UpdateFailed{UpdateFailure::damaged});
    co_return;
  }

  setUpdatePhase(UpdateInstalling{});
  // Has to be read before the disconnect. It is passed on in the installer's arguments and decides
  // whether a failed start reconnects.
  const bool wasConnected = connection.connected();
  // Written before the installer starts, because the app exits after that and the next start needs
  // it to judge the outcome.
  co_await preferences->setAttemptBuild(offer.build);
  try {
    // A disconnect that fails or takes too long is logged, and the install goes on.
    co_await foundation::withTimeout(foundation::callHeld(connection.abortConnection),
                                     settings_.disconnectLimit);
  } catch (const std::exception& error) {
    log.warning("app update: disconnecting before the install failed (" + errorType(error) + ")");
  }

  // The installer is read once more right before it starts: the file that starts is the file
  // that matched the manifest, whatever happened to it during the disconnect.
  if (const auto refusal = co_await verifyDownloadedInstaller(installer, offer.installer)) {
    log.warning("app update: downloaded installer refused: " + *refusal);
    // From here on a failure also has to undo the recorded attempt, or the next start would report
    // an install that never ran, and to restore the connection taken down above.
    QFile::remove(installer);
    co_await preferences->removeAttemptBuild();
    setUpdatePhase(UpdateFailed{UpdateFailure::damaged});
    if (wasConnected) co_await connection.reconnectIfDisconnected();
    co_return;
  }
  // The right to execute is given after the second verification, right before the start.
  QFile::setPermissions(installer,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const auto logPath = QDir::toNativeSeparators(QDir(folder).filePath("install.log"));
  const auto started =
      co_await startInstaller(installer, installerArguments(logPath, wasConnected));
  if (!started) {
    log.warning("app update: the installer did not start (InstallerStartError)",
                started.error().reason);
    co_await preferences->removeAttemptBuild();
    setUpdatePhase(UpdateFailed{UpdateFailure::launch});
    if (wasConnected) co_await connection.reconnectIfDisconnected();
    co_return;
  }
  log.info("app update: installer started for " + versionAndBuild(offer) + "; exiting");
  // The phase stays at installing, which keeps a second download out while the app is quitting.
  if (view->quitApp) co_await view->quitApp();
}

// Start-up work in order: clean the folder, report on an earlier install, then bring back a stored
// offer. Without a build number none of it runs.
QCoro::Task<void> AppUpdateChecker::initAppUpdate() {
  const auto self = shared_from_this();
  const auto running = co_await runningBuildNumber();
  if (!running || !live()) co_return;
  const QString folder = ref().read(updatesFolderProvider);
  // Files the installer still holds go at the second try.
  if (cleanUpdatesFolder(folder) > 0)
    QTimer::singleShot(settings_.cleanUpRetry, [folder] { cleanUpdatesFolder(folder); });
  // The report comes first and is waited for, including its message dialog, so a stored offer
  // appears after it.
  co_await checkInstallOutcome(*running);
  if (!live()) co_return;
  const auto preferences = co_await this->preferences();
  const auto offer = co_await loadStoredOffer(preferences, *running, settings_.keys);
  // An offer that a check has found in the meantime is newer than the stored one and stays.
  if (offer && live() && !state().offer)
    updateState([&](AppUpdateState& state) { state.offer = offer; });
}

QCoro::Task<void> AppUpdateChecker::checkInstallOutcome(std::int64_t runningBuild) {
  const auto self = shared_from_this();
  if (!live()) co_return;
  const auto flags = UpdateLaunchFlags::of(ref().read(foundation::launchArgsProvider));
  const auto view = ref().read(appUpdateViewProvider);
  const auto preferences = co_await this->preferences();
  // Weighs the launch flags, the recorded attempt and the running build; none means there is
  // nothing to report.
  const auto outcome = updateAttemptOutcome(flags, preferences.attemptBuild(), runningBuild);
  if (outcome == UpdateAttemptOutcome::none) co_return;
  // Removed before the report, so the same attempt is not reported again at the next start, even
  // if the report is cut short.
  co_await preferences.removeAttemptBuild();

  if (!live()) co_return;
  const auto info = co_await ref().readFuture(foundation::appInfoProvider);
  if (!live()) co_return;
  const auto texts = co_await ref().readFuture(i18n::translationsProvider);
  // The window shows the report only once it draws.
  if (view->nextFrame) co_await view->nextFrame();
  if (!live()) co_return;
  const auto& appUpdate = texts->dialogs().appUpdate();

  if (outcome == UpdateAttemptOutcome::notInstalled) {
    logger().warning("app update: the install did not finish; still on " +
                     std::to_string(runningBuild) + " (Inno Setup log: updates\\install.log)");
    if (view->showMessageDialog)
      co_await view->showMessageDialog(
          appUpdate.notInstalledTitle().toStdString(),
          appUpdate.notInstalledBody({.version = info.version}).toStdString());
    co_return;
  }
  logger().info("app update: now running " + info.version + " (" + info.buildNumber + ")");
  account::showSuccessToast(*ref().read(account::inAppNotificationControllerProvider),
                            appUpdate.updated({.version = info.version}).toStdString());
  // Reached after a successful update only; a failed install has returned above with its message.
  if (flags.reconnect) co_await reconnectAfterUpdate();
}

QCoro::Task<void> AppUpdateChecker::reconnectAfterUpdate() {
  const auto self = shared_from_this();
  if (!live()) co_return;
  const auto connection = ref().read(updateConnectionProvider);
  try {
    // Waits for the connection state to settle, so a connect already under way is not taken for a
    // disconnected state. An error or an expired limit ends in the log and leaves the connection
    // as it is.
    const bool disconnected = co_await foundation::withTimeout(
        foundation::callHeld(connection.settledDisconnected), settings_.reconnectLimit);
    // Already connecting or connected: no second connect.
    if (!disconnected) co_return;
    logger().info("app update: reconnecting after the update");
    co_await connection.reconnectIfDisconnected();
  } catch (const std::exception& error) {
    logger().warning("app update: could not reconnect after the update (" + errorType(error) + ")");
  }
}

}  // namespace vesk::updates
