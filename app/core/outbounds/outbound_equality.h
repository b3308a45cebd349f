#pragma once

#include "ncore.pb.h"

// Equality of the group messages by content, so a provider holding them notifies only when the
// core reports something new (and containers of them compare at all).
namespace ncore {

bool operator==(const OutboundInfo& a, const OutboundInfo& b);
bool operator==(const OutboundGroup& a, const OutboundGroup& b);

}  // namespace ncore
