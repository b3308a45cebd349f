#pragma once

// The enumerations of the VPN options and the texts that stand for them in the options' JSON.

#include <string>
#include <string_view>
#include <vector>

#include "records/enum_names.h"

namespace vesk::core {

VESK_ENUM(LogLevel, trace, debug, info, warn, error, fatal, panic)
VESK_ENUM(TunImplementation, mixed, system, gvisor)
VESK_ENUM(WarpDetourMode, proxyOverWarp, warpOverProxy)
VESK_ENUM(RuleNetwork, tcpAndUdp, tcp, udp)
VESK_ENUM(RuleOutbound, proxy, bypass, block)

// Written out by hand: its first member is named "auto".
enum class DomainStrategy { automatic, preferIpv6, preferIpv4, ipv4Only, ipv6Only };
[[maybe_unused]] inline constexpr std::string_view enumTypeName(DomainStrategy) {
  return "DomainStrategy";
}
[[maybe_unused]] inline const std::vector<std::string>& enumMemberNames(DomainStrategy) {
  static const std::vector<std::string> names{"auto", "preferIpv6", "preferIpv4", "ipv4Only",
                                              "ipv6Only"};
  return names;
}

// The JSON texts of each enumeration, in member order.
const std::vector<std::string>& jsonTexts(LogLevel);
const std::vector<std::string>& jsonTexts(DomainStrategy);
const std::vector<std::string>& jsonTexts(TunImplementation);
const std::vector<std::string>& jsonTexts(WarpDetourMode);
const std::vector<std::string>& jsonTexts(RuleNetwork);
const std::vector<std::string>& jsonTexts(RuleOutbound);

template <class E>
const std::string& jsonTextOf(E value) {
  return jsonTexts(value).at(static_cast<std::size_t>(value));
}

}  // namespace vesk::core
