#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <stdexcept>

#include <QString>
#include <QTimer>

#include "async/unit.h"
#include "providers/providers.h"

namespace vesk::ui {

// The start-at-login service failed.
class AutoStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the app starts at login, read from the start-at-login service at build and again on
// every tick of the re-check timer (a change made in the system's settings shows within one
// period).
class AutoStartNotifier : public foundation::AsyncNotifier<bool> {
 public:
  QCoro::Task<bool> build() override;

  // Each sets the value only after the service call succeeded; a failure reaches the caller.
  QCoro::Task<std::expected<foundation::Unit, QString>> enableAutoStart();
  QCoro::Task<std::expected<foundation::Unit, QString>> disableAutoStart();

 private:
  void recheck();
  std::unique_ptr<QTimer> timer_;
};
extern foundation::AsyncNotifierProvider<AutoStartNotifier> autoStartNotifierProvider;

// How often the value is read again: 15 minutes (tests shorten it).
extern foundation::Provider<std::chrono::milliseconds> autoStartRecheckPeriodProvider;

}  // namespace vesk::ui
