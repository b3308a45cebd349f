#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>

#include "async/unit.h"
#include "providers/providers.h"

namespace vesk::account {

// Signs the device out: forgets the session credentials, stops the connection, deletes the
// profile with its sealed configurations and has the tray rebuild itself. Its state is done (at
// first and after a logout), loading while one runs, or the error of the last one.
class LogoutNotifier : public foundation::AsyncNotifier<foundation::Unit> {
 public:
  // The pause after stopping the connection, so its state settles before the profile goes.
  static constexpr std::chrono::milliseconds kSettle{300};

  QCoro::Task<foundation::Unit> build() override;

  // Runs the logout once; ignored while one runs. Never throws: a failure is left in the state.
  QCoro::Task<void> logout();

 private:
  QCoro::Task<void> runLogout();
};

extern foundation::AsyncNotifierProvider<LogoutNotifier> logoutNotifierProvider;

}  // namespace vesk::account
