#pragma once

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/config/tunnel_config_option.h"
#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::core {

// Restarts a running connection when the VPN options change. Built again, with a new snapshot of
// the options the core last accepted, whenever the connection goes up or down. Its state turns
// true when it restarts the connection for new options (the shell then says so) and is false
// after every build and after each such restart.
class ConfigOptionNotifier : public foundation::AsyncNotifier<bool> {
 public:
  QCoro::Task<bool> build() override;

 private:
  void optionsChanged(const TunnelConfigOption* previous, const TunnelConfigOption& next);
  QCoro::Task<void> reconnectForTun();
  QCoro::Task<void> reconnectWithActiveProfile();

  foundation::Logger logger_ = foundation::loggerFor<ConfigOptionNotifier>();
  bool running_ = false;
  std::optional<TunnelConfigOption> snapshot_;
  std::optional<std::chrono::steady_clock::time_point> lastReaction_;
};

extern foundation::AsyncNotifierProvider<ConfigOptionNotifier> configOptionNotifierProvider;

}  // namespace vesk::core
