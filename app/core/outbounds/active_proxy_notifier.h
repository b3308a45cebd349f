#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/outbounds/call_throttle.h"
#include "core/outbounds/outbound_equality.h"
#include "logging/logger.h"
#include "ncore.pb.h"
#include "providers/providers.h"

namespace vesk::core {

// The outbound in use, with its latency: the first outbound of the live group the core reports.
// While the connection is down it is the error ProxyFailure.serviceNotRunning; after a failure of
// the core's stream, or without a group, an empty outbound (latency 0).
class ActiveProxyNotifier : public foundation::AsyncNotifier<ncore::OutboundInfo>,
                            public std::enable_shared_from_this<ActiveProxyNotifier> {
 public:
  QCoro::Task<ncore::OutboundInfo> build() override;

  // Starts a latency test of the live group, at most once a second; the result arrives with the
  // core's next report. A failed test is logged.
  void testActiveLocation();

 private:
  QCoro::Task<void> runLatencyTest();

  foundation::Logger logger_ = foundation::loggerFor<ActiveProxyNotifier>();
  CallThrottle throttle_;
};

extern foundation::AsyncNotifierProvider<ActiveProxyNotifier> activeProxyNotifierProvider;

}  // namespace vesk::core
