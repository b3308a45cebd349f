#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/outbounds/outbound_equality.h"
#include "logging/logger.h"
#include "ncore.pb.h"
#include "providers/providers.h"

namespace vesk::profiles {

// The group the locations list shows, already sorted: the live group while connected, the saved
// snapshot otherwise (none without one). Rebuilt when the sort mode, the connection, the core's
// start attempts or (while down) the snapshot change; kept for 15 s after its last listener.
class ProxiesOverviewNotifier
    : public foundation::AsyncNotifier<std::optional<ncore::OutboundGroup>>,
      public std::enable_shared_from_this<ProxiesOverviewNotifier> {
 public:
  QCoro::Task<std::optional<ncore::OutboundGroup>> build() override;

  // Selects the outbound on the core and marks it in the list at once. A refusal or a failed call
  // is logged and thrown (ProxyFailureException); the mark then stays where it was.
  QCoro::Task<void> changeProxy(std::string groupTag, std::string outboundTag);

 private:
  foundation::Logger logger_ = foundation::loggerFor<ProxiesOverviewNotifier>();
};

extern foundation::AsyncNotifierProvider<ProxiesOverviewNotifier> proxiesOverviewNotifierProvider;

}  // namespace vesk::profiles
