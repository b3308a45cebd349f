/*
 * Decides when the adapter is probed and what the result does to the single alert held here. Each
 * check reports the change as an effect, so the caller can act without comparing alerts.
 */
#include "core/routing/routing_check.h"

namespace vesk::core {
namespace {

// Latencies from here on are failed tests (as DelayClass counts them).
constexpr int kFailedDelay = 65000;

}  // namespace

LocalRoutingEffect RoutingCheck::runRoutingCheck(const RoutingInputs& inputs) {
  if (!inputs.connected || inputs.accountBlocked) return clearRoutingAlert(false);
  // An untested delay proves nothing either way, so a held alert stays. Above 0, 64999 clears it
  // and 65000 probes.
  if (inputs.delay <= 0) return LocalRoutingEffect::none;
  if (inputs.delay >= kFailedDelay) return checkEgressForwarding().effect;
  return clearRoutingAlert(false);
}

RoutingCheck::ProbeOutcome RoutingCheck::checkEgressForwarding() {
  const auto adapter = probe_();
  if (!adapter || !adapter->forwarding) return {.effect = clearRoutingAlert(true)};
  const bool held = alert_.has_value();
  // The dismissal is carried over to the fresh adapter data, so a hidden warning stays hidden on
  // later probes.
  alert_ = RoutingAlert{.adapter = *adapter, .dismissed = held && alert_->dismissed};
  return {.effect = held ? LocalRoutingEffect::none : LocalRoutingEffect::raised,
          .forwarding = true};
}

LocalRoutingEffect RoutingCheck::clearRoutingAlert(bool healthy) {
  if (!alert_) return LocalRoutingEffect::none;
  alert_.reset();
  return healthy ? LocalRoutingEffect::solved : LocalRoutingEffect::cleared;
}

void RoutingCheck::dismiss() {
  if (alert_) alert_->dismissed = true;
}

}  // namespace vesk::core
