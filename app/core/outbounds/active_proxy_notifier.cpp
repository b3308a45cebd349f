/*
 * Publishes the first outbound of the first active group as provider state, and starts latency
 * tests on request. build maps the repository's stream to single outbounds and hands it on to be
 * followed into the state. A test request passes the throttle first, then the state check in
 * runLatencyTest, and its outcome is not written to the state here.
 */
#include "core/outbounds/active_proxy_notifier.h"

#include "core/connection/stream_state.h"
#include "core/outbounds/proxy_repository.h"
#include "core/service/core_restart_signal.h"
#include "core/state/service_running.h"

namespace vesk::core {

using Groups = std::vector<ncore::OutboundGroup>;

QCoro::Task<ncore::OutboundInfo> ActiveProxyNotifier::build() {
  // Both values are watched before the throw, so the provider depends on them even when it ends in
  // the error and can be built again once the service runs.
  ref().watch(coreRestartSignalProvider);
  if (!ref().watch(serviceRunningProvider)) throw ProxyFailureException(ProxyServiceNotRunning{});
  auto outbounds = ref()
                       .read(proxyRepositoryProvider)
                       ->watchActiveProxies()
                       .map([](const ProxyEither<Groups>& event) {
                         // A group without outbounds reads as no group: an empty outbound, not an
                         // error.
                         if (!event || event->empty() || event->front().items_size() == 0)
                           return ncore::OutboundInfo();
                         return event->front().items(0);
                       });
  return followIntoState<ActiveProxyNotifier, ncore::OutboundInfo>(shared_from_this(), outbounds);
}

void ActiveProxyNotifier::testActiveLocation() {
  // The job holds a weak reference, so it does not extend the notifier's life by itself; if the
  // notifier is gone, an empty task is returned instead.
  std::weak_ptr<ActiveProxyNotifier> weak = weak_from_this();
  throttle_.call([weak]() -> QCoro::Task<void> {
    if (auto self = weak.lock()) return self->runLatencyTest();
    return []() -> QCoro::Task<void> { co_return; }();
  });
}

QCoro::Task<void> ActiveProxyNotifier::runLatencyTest() {
  if (!mounted()) co_return;
  // The coroutine outlives the call that started it. These two references keep the provider
  // element and the notifier, with its logger, alive across the co_await.
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  const auto& current = state();
  // Without a usable outbound no test is started, yet the request has already used up the
  // throttle's interval.
  if (current.isLoading() || current.hasError() || !current.hasValue()) co_return;
  auto repository = ref().read(proxyRepositoryProvider);
  const ProxyResult result = co_await repository->urlTest("");
  // Logged and kept here: a failed test is no reason to reach the unhandled-error hook.
  if (!result) logger_.warning("error testing group", foundation::textOf(result.error()));
}

foundation::AsyncNotifierProvider<ActiveProxyNotifier> activeProxyNotifierProvider(
    "activeProxyNotifierProvider");

}  // namespace vesk::core
