#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "async/subscription.h"
#include "core/routing/routing_alert.h"
#include "core/routing/routing_check.h"
#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::core {

// The IP-routing warning: held while the tunnel is up, the active location's latency test has
// failed and the core reports that the egress adapter forwards IP packets (so the tunnel's own
// connections loop back into it). Checked again on each change of the connection, the account
// verdict or the active outbound (several changes in one turn of the event loop give one check),
// and every 5 seconds while held; when forwarding goes off the location is tested again.
class LocalRoutingNotifier : public foundation::Notifier<std::optional<RoutingAlert>>,
                             public std::enable_shared_from_this<LocalRoutingNotifier> {
 public:
  static constexpr std::chrono::milliseconds kRecheckInterval = std::chrono::seconds(5);

  std::optional<RoutingAlert> build() override;

  // The banner's close: the held warning stays, hidden, while forwarding stays on.
  void dismissRoutingAlert();
  // Probes now, whatever the inputs; whether the egress adapter forwards. False before the
  // notifier is built.
  bool checkForwardingNow();

 private:
  void scheduleRoutingCheck();
  void runRoutingCheck();
  void handleRoutingEffect(LocalRoutingEffect effect);
  void startRecheck();
  void recheckTick();
  void retestLocation();
  void publish();

  std::unique_ptr<RoutingCheck> check_;
  foundation::Subscription recheck_;
  bool checkScheduled_ = false;
  foundation::Logger logger_ = foundation::loggerFor<LocalRoutingNotifier>();
};

extern foundation::NotifierProvider<LocalRoutingNotifier> localRoutingNotifierProvider;

}  // namespace vesk::core
