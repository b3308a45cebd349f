#pragma once

#include <functional>
#include <optional>

#include "core/routing/egress_adapter.h"
#include "core/routing/routing_alert.h"

namespace vesk::core {

// What a check looks at, taken at the moment it runs.
struct RoutingInputs {
  bool connected = false;
  // The account verdict is not AccountActive.
  bool accountBlocked = false;
  // The active outbound's latency in milliseconds; 0 when untested or there is none.
  int delay = 0;
};

// The IP-forwarding check's decisions over a probe, and the alert it holds.
class RoutingCheck {
 public:
  using Probe = std::function<std::optional<EgressAdapter>()>;

  struct ProbeOutcome {
    LocalRoutingEffect effect = LocalRoutingEffect::none;
    bool forwarding = false;
  };

  explicit RoutingCheck(Probe probe) : probe_(std::move(probe)) {}

  // One check: probes only while connected with an active account and a failed latency test;
  // clears the alert when the latency was measured, or the tunnel or the account is not up.
  LocalRoutingEffect runRoutingCheck(const RoutingInputs& inputs);
  // Probes now, whatever the inputs: an adapter that forwards holds (or keeps) the alert.
  ProbeOutcome checkEgressForwarding();
  // Drops the alert: solved when the probe saw the adapter healthy, else cleared.
  LocalRoutingEffect clearRoutingAlert(bool healthy);
  // The held alert stays, marked dismissed.
  void dismiss();

  const std::optional<RoutingAlert>& alert() const { return alert_; }

 private:
  Probe probe_;
  std::optional<RoutingAlert> alert_;
};

}  // namespace vesk::core
