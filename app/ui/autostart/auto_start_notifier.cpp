/*
 * Keeps an asynchronous on/off value in step with the start-at-login service. build() configures
 * the service, reads the first value and starts a timer that reads it again. Enabling and
 * disabling go through the same service and publish the new value at once, without waiting for a
 * tick.
 */
#include "ui/autostart/auto_start_notifier.h"

#include <QCoreApplication>

#include "async/unhandled_errors.h"
#include "directories/app_info.h"
#include "logging/logger.h"
#include "ui/autostart/auto_start_service.h"

namespace vesk::ui {

using namespace std::chrono_literals;

QCoro::Task<bool> AutoStartNotifier::build() {
  const auto logger = foundation::loggerFor(*this);
  const auto appInfo = co_await ref().watchFuture(foundation::appInfoProvider);
  auto service = ref().read(autoStartServiceProvider);
  // The service learns the program's name and path here, before the first isEnabled() call, which
  // needs them to recognise this program's entry.
  service->setup(AutoStartSetup{QString::fromStdString(appInfo.name),
                                QCoreApplication::applicationFilePath(),
                                kStorePackageName,
                                {}});
  const auto enabled = service->isEnabled();
  // A failed first read makes the build itself fail, before any timer exists. Later failures in
  // recheck() keep the value instead.
  if (!enabled) throw AutoStartError(enabled.error().toStdString());
  logger.info(std::string("auto start is [") + (*enabled ? "Enabled" : "Disabled") + "]");

  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(ref().read(autoStartRecheckPeriodProvider));
  // The timer is also the connection's context, so destroying it ends the connection. The dispose
  // callback relies on this: no tick can reach recheck() through the captured pointer afterwards.
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { recheck(); });
  timer_->start();
  ref().onDispose([this] { timer_.reset(); });
  co_return *enabled;
}

void AutoStartNotifier::recheck() {
  foundation::loggerFor(*this).debug("update auto start status");
  const auto enabled = ref().read(autoStartServiceProvider)->isEnabled();
  // A failing re-check keeps the previous value; its error goes to the unhandled-error hook.
  if (!enabled) {
    foundation::reportUnhandledError(
        std::make_exception_ptr(AutoStartError(enabled.error().toStdString())));
    return;
  }
  setState(foundation::AsyncValue<bool>::data(*enabled));
}

QCoro::Task<std::expected<foundation::Unit, QString>> AutoStartNotifier::enableAutoStart() {
  foundation::loggerFor(*this).debug("enabling auto start");
  const auto done = ref().read(autoStartServiceProvider)->enable();
  // The error goes back as a value and the state stays as it was.
  if (!done) co_return std::unexpected(done.error());
  setState(foundation::AsyncValue<bool>::data(true));
  co_return foundation::Unit{};
}

QCoro::Task<std::expected<foundation::Unit, QString>> AutoStartNotifier::disableAutoStart() {
  foundation::loggerFor(*this).debug("disabling auto start");
  const auto done = ref().read(autoStartServiceProvider)->disable();
  if (!done) co_return std::unexpected(done.error());
  setState(foundation::AsyncValue<bool>::data(false));
  co_return foundation::Unit{};
}

foundation::AsyncNotifierProvider<AutoStartNotifier> autoStartNotifierProvider(
    "autoStartNotifierProvider");

// Converts to 900,000 milliseconds, the unit of the timer's interval.
foundation::Provider<std::chrono::milliseconds> autoStartRecheckPeriodProvider(
    "autoStartRecheckPeriodProvider", [](foundation::Ref&) { return 15min; });

}  // namespace vesk::ui
