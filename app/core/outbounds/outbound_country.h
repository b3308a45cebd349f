#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ncore.pb.h"

namespace vesk::core {

// The two capital letters of a flag (a pair of regional indicator symbols) at the very end of
// `text`; none when the text does not end in one.
std::optional<std::string> countryCodeFromFlag(std::string_view text);

// Whether the outbound is a group (its own flag; false when unset).
inline bool isGroupOutbound(const ncore::OutboundInfo& outbound) { return outbound.isgroup(); }

// The outbound's country: a group's from the flag ending its selected member's tag (the part
// before the first "§"), else its selected member's display tag; a single outbound's from its tag,
// else its display tag; failing those, the country code of its exit location (maybe empty).
std::string outboundCountryCode(const ncore::OutboundInfo& outbound);

}  // namespace vesk::core
