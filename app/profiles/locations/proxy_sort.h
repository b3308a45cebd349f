#pragma once

#include <optional>

#include "ncore.pb.h"
#include "profiles/locations/exit_location.h"

namespace vesk::profiles {

// Each puts group outbounds first, then: by country code (empty last), then the cleaned lower-case
// tag; by latency class, then the lower delay; by traffic, the larger first. Negative, zero or
// positive.
int compareByName(const ncore::OutboundInfo& a, const ncore::OutboundInfo& b);
int compareByDelay(const ncore::OutboundInfo& a, const ncore::OutboundInfo& b);
int compareByUsage(const ncore::OutboundInfo& a, const ncore::OutboundInfo& b);

// A copy of `group` with its outbounds in the order of `sort` (`unsorted`: the core's order). The
// group given is left as it is.
std::optional<ncore::OutboundGroup> sortGroupItems(std::optional<ncore::OutboundGroup> group,
                                                   ProxiesSort sort);

}  // namespace vesk::profiles
