/*
 * Turns what a fetch reports about the hub into request headers, leaving out the parts that are
 * unset.
 */
#include "profiles/fetch/hub_headers.h"

#include <string>

namespace vesk::profiles {

std::optional<foundation::HeaderList> hubRequestHeaders(const HubRequest& request) {
  foundation::HeaderList headers;
  if (request.signal)
    headers.emplace_back("x-vesk-hub-signal", foundation::enumName(*request.signal));
  if (request.tier) headers.emplace_back("x-vesk-hub-tier", foundation::enumName(*request.tier));
  // Failures travel only with checks: counters of 0 checks and 2 failures add neither header.
  if (request.counters && request.counters->checks > 0) {
    headers.emplace_back("x-vesk-hub-checks", std::to_string(request.counters->checks));
    headers.emplace_back("x-vesk-hub-failures", std::to_string(request.counters->failures));
  }
  if (headers.empty()) return std::nullopt;
  return headers;
}

}  // namespace vesk::profiles
