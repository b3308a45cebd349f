/*
 * Translates stored DNS strategy texts, in camelCase or snake_case spelling, into the snake_case
 * texts of the options' JSON through one fixed table.
 */
#include "core/config/domain_strategy.h"

#include <map>

namespace vesk::core {

std::string normalizeDomainStrategy(const std::string& old) {
  // The snake_case texts map to themselves, so normalizing twice changes nothing. "auto" becomes
  // "", the JSON text of DomainStrategy::automatic.
  static const std::map<std::string, std::string> kKnown{{"ipv4_only", "ipv4_only"},
                                                         {"prefer_ipv4", "prefer_ipv4"},
                                                         {"prefer_ipv6", "prefer_ipv6"},
                                                         {"ipv6_only", "ipv6_only"},
                                                         {"auto", ""},
                                                         {"preferIpv6", "prefer_ipv6"},
                                                         {"preferIpv4", "prefer_ipv4"},
                                                         {"ipv4Only", "ipv4_only"},
                                                         {"ipv6Only", "ipv6_only"}};
  auto found = kKnown.find(old);
  // An unknown text ends up the same as "auto".
  return found == kKnown.end() ? std::string() : found->second;
}

}  // namespace vesk::core
