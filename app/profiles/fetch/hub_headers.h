#pragma once

#include <cstdint>
#include <optional>

#include "http/request_options.h"
#include "profiles/config/config_slot.h"
#include "records/enum_names.h"

namespace vesk::profiles {

// What the hub failover tells the subscription service about the primary hub.
VESK_ENUM(HubSignal, recovered, unreachable)

// The hub checks and failures counted since the last report (preferences hub_checks and
// hub_failures).
struct HubCounters {
  std::int64_t checks = 0;
  std::int64_t failures = 0;
  bool operator==(const HubCounters&) const = default;
};

// What a fetch tells the service besides the request itself.
struct HubRequest {
  std::optional<HubSignal> signal;
  std::optional<HubTier> tier;
  std::optional<HubCounters> counters;
};

// The x-vesk headers of a fetch: the signal, the tier, and the counters when checks is above 0;
// none when there is nothing to add.
std::optional<foundation::HeaderList> hubRequestHeaders(const HubRequest& request);

}  // namespace vesk::profiles
