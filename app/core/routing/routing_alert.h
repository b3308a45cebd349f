#pragma once

#include "core/routing/egress_adapter.h"

namespace vesk::core {

// The egress adapter found forwarding, and whether the user put its warning away.
struct RoutingAlert {
  EgressAdapter adapter;
  bool dismissed = false;

  bool operator==(const RoutingAlert&) const = default;
};

// The outcome of one check.
enum class LocalRoutingEffect { none, raised, cleared, solved };

}  // namespace vesk::core
