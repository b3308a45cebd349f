/*
 * Runs a RoutingCheck on app events and shows its alert as provider state. Changes of the
 * connection, account or active outbound are gathered into one queued check, whose effect goes to
 * handleRoutingEffect(); that logs, starts or stops the timed recheck, and publishes. The alert
 * itself lives in check_, and the state is a copy that publish() keeps in step. check_ exists from
 * build() until disposal, so the methods that use it test it first.
 */
#include "core/routing/local_routing_notifier.h"

#include <QTimer>

#include "account/verdict/account_state_notifier.h"
#include "async/unhandled_errors.h"
#include "clock/clock_provider.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/outbounds/proxy_repository.h"
#include "core/routing/egress_routing_probe.h"
#include "core/state/connection_notifier.h"
#include "core/state/service_running.h"
#include "records/record.h"

namespace vesk::core {

std::optional<RoutingAlert> LocalRoutingNotifier::build() {
  auto probe = ref().read(egressRoutingProbeProvider);
  check_ = std::make_unique<RoutingCheck>([probe] { return probe->probeEgressRouting(); });
  // The weak pointer keeps a late event from reaching a destroyed notifier, and the generic
  // parameters let one lambda serve three providers of different types.
  auto schedule = [weak = weak_from_this()](const auto*, const auto&) {
    if (auto self = weak.lock()) self->scheduleRoutingCheck();
  };
  ref().listen(connectionNotifierProvider, schedule);
  ref().listen(account::accountStateNotifierProvider, schedule);
  ref().listen(activeProxyNotifierProvider, schedule);
  ref().onDispose([this] {
    recheck_.cancel();
    check_.reset();
  });
  return std::nullopt;
}

void LocalRoutingNotifier::scheduleRoutingCheck() {
  if (checkScheduled_) return;
  checkScheduled_ = true;
  QTimer::singleShot(0, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the check runs, so a change that the check itself causes can queue another
    // one.
    self->checkScheduled_ = false;
    if (self->mounted()) self->runRoutingCheck();
  });
}

void LocalRoutingNotifier::runRoutingCheck() {
  if (!check_) return;
  const auto outbound = ref().read(activeProxyNotifierProvider);
  // An outbound without a value, or with an error, counts as delay 0, which the check takes as
  // untested: with the tunnel up and the account active, a held alert then stays.
  const RoutingInputs inputs{
      .connected = ref().read(serviceRunningProvider),
      .accountBlocked =
          !account::isAccountActive(ref().read(account::accountStateNotifierProvider)),
      .delay =
          outbound.hasValue() && !outbound.hasError() ? outbound.valueOrNone()->urltestdelay() : 0};
  handleRoutingEffect(check_->runRoutingCheck(inputs));
}

void LocalRoutingNotifier::handleRoutingEffect(LocalRoutingEffect effect) {
  switch (effect) {
    case LocalRoutingEffect::raised:
      logger_.warning(egressAdapterText(check_->alert()->adapter) +
                      ": the tunnel carries nothing because IP routing is on for this adapter");
      startRecheck();
      break;
    case LocalRoutingEffect::cleared:
      recheck_.cancel();
      break;
    case LocalRoutingEffect::solved:
      logger_.info("IP routing is off again on the egress adapter; re-testing the location");
      recheck_.cancel();
      retestLocation();
      break;
    case LocalRoutingEffect::none:
      break;
  }
  // Reached for none as well, because a held alert may carry new adapter data, such as a changed
  // forwarding6.
  publish();
}

void LocalRoutingNotifier::publish() {
  if (!check_ || !mounted()) return;
  // An equal alert is not set again, so a recheck that finds nothing new leaves the state alone.
  if (state() != check_->alert()) setState(check_->alert());
}

void LocalRoutingNotifier::startRecheck() {
  // Drops a timer still pending, so at most one recheck is waiting.
  recheck_.cancel();
  auto clock = ref().read(foundation::clockProvider);
  recheck_ = clock->startTimer(kRecheckInterval, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->recheckTick();
  });
}

void LocalRoutingNotifier::recheckTick() {
  // Returning before the timer is armed again ends the chain of rechecks.
  if (!check_ || !mounted() || !check_->alert()) return;
  // Armed again first: a probe that ends the alert stops it again.
  startRecheck();
  handleRoutingEffect(check_->checkEgressForwarding().effect);
}

void LocalRoutingNotifier::retestLocation() {
  auto repository = ref().read(proxyRepositoryProvider);
  auto logger = logger_;
  // Repository and logger are parameters, not captures: the coroutine keeps its parameters in its
  // own frame, while the captures of this temporary lambda would be gone once it suspends.
  foundation::runDetached([](std::shared_ptr<ProxyRepository> repository,
                             foundation::Logger logger) -> QCoro::Task<void> {
    const ProxyResult result = co_await repository->urlTest("");
    if (!result)
      logger.info("could not re-test the location after IP routing cleared",
                  foundation::textOf(result.error()));
  }(std::move(repository), std::move(logger)));
}

void LocalRoutingNotifier::dismissRoutingAlert() {
  if (!check_ || !check_->alert()) return;
  // The recheck timer goes on after this, so the end of forwarding is still noticed while the
  // warning is hidden.
  check_->dismiss();
  publish();
}

bool LocalRoutingNotifier::checkForwardingNow() {
  if (!check_) return false;
  const auto outcome = check_->checkEgressForwarding();
  // Handled like a scheduled check, so this call can also raise the warning, or end it and start a
  // location test.
  handleRoutingEffect(outcome.effect);
  return outcome.forwarding;
}

foundation::NotifierProvider<LocalRoutingNotifier> localRoutingNotifierProvider(
    "localRoutingNotifierProvider");

}  // namespace vesk::core
