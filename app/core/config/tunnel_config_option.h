/*
 * Declares the VPN options as plain value structs, with TunnelConfigOption holding the rules, the
 * TLS settings and two warp blocks. Default member initializers make a freshly built object
 * complete, and defaulted equality compares whole trees by value. Each struct also lists its
 * members in kFields under their C++ names, while toJson and fromJson use separate kebab-case
 * keys. A new member therefore has to be added to kFields and to both JSON methods by hand; only
 * equality picks it up by itself.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/optional_range.h"
#include "core/config/tunnel_enums.h"
#include "records/record.h"

namespace vesk::core {

using foundation::field;

// The reading of the options' JSON failed: a missing or mistyped key, an unknown enumeration
// text or a bad range.
class ConfigOptionFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// TLS settings nested under "tls-tricks". The ranges have defaults even though both enable flags
// start as false, so turning a flag on needs no further value.
struct TunnelTlsTricks {
  bool enableFragment = false;
  OptionalRange fragmentSize{10, 30};
  OptionalRange fragmentSleep{2, 8};
  bool mixedSniCase = false;
  bool enablePadding = false;
  OptionalRange paddingSize{1, 1500};

  // Compares the members one by one, ranges included, so a changed end of a range makes the
  // options unequal.
  bool operator==(const TunnelTlsTricks&) const = default;
  static constexpr std::string_view kRecordName = "TunnelTlsTricks";
  // The names here are the C++ member names, not the JSON keys: "fragmentSize" here is
  // "fragment-size" in toJson.
  static constexpr auto kFields =
      std::tuple{field("enableFragment", &TunnelTlsTricks::enableFragment),
                 field("fragmentSize", &TunnelTlsTricks::fragmentSize),
                 field("fragmentSleep", &TunnelTlsTricks::fragmentSleep),
                 field("mixedSniCase", &TunnelTlsTricks::mixedSniCase),
                 field("enablePadding", &TunnelTlsTricks::enablePadding),
                 field("paddingSize", &TunnelTlsTricks::paddingSize)};

  // The pair restores the defaults exactly: {1, 1500} is written as "1-1500" and parsed back to
  // the same two ends.
  nlohmann::ordered_json toJson() const;
  static TunnelTlsTricks fromJson(const nlohmann::ordered_json& json);
};

// One warp block. TunnelConfigOption holds two of these with the same defaults, so a default
// changed here changes both.
struct TunnelWarpOption {
  bool enable = false;
  // Written as "warp_over_proxy". This default serves only objects built in code, since fromJson
  // requires the key.
  WarpDetourMode mode = WarpDetourMode::warpOverProxy;
  // These four texts start empty, and toJson writes them as "" and not as null.
  std::string wireguardConfig;
  std::string licenseKey;
  std::string accountId;
  std::string accessToken;
  // A text, not a parsed address, which is why a word can stand here. fromJson accepts any string.
  std::string cleanIp = "auto";
  int cleanPort = 0;
  // In JSON these defaults read "1-3", "10-30" and "10-30".
  OptionalRange noise{1, 3};
  OptionalRange noiseSize{10, 30};
  OptionalRange noiseDelay{10, 30};
  std::string noiseMode = "m4";

  bool operator==(const TunnelWarpOption&) const = default;
  static constexpr std::string_view kRecordName = "TunnelWarpOption";
  static constexpr auto kFields =
      std::tuple{field("enable", &TunnelWarpOption::enable),
                 field("mode", &TunnelWarpOption::mode),
                 field("wireguardConfig", &TunnelWarpOption::wireguardConfig),
                 field("licenseKey", &TunnelWarpOption::licenseKey),
                 field("accountId", &TunnelWarpOption::accountId),
                 field("accessToken", &TunnelWarpOption::accessToken),
                 field("cleanIp", &TunnelWarpOption::cleanIp),
                 field("cleanPort", &TunnelWarpOption::cleanPort),
                 field("noise", &TunnelWarpOption::noise),
                 field("noiseSize", &TunnelWarpOption::noiseSize),
                 field("noiseDelay", &TunnelWarpOption::noiseDelay),
                 field("noiseMode", &TunnelWarpOption::noiseMode)};

  nlohmann::ordered_json toJson() const;
  // Throws ConfigOptionFormatError on the first missing or mistyped key.
  static TunnelWarpOption fromJson(const nlohmann::ordered_json& json);
};

// One routing rule.
struct TunnelRule {
  // nullopt means the condition is not given and is written as null. An empty string is a
  // different value, both in JSON and in the comparison.
  std::optional<std::string> ruleSetUrl;
  std::optional<std::string> domains;
  std::optional<std::string> ip;
  std::optional<std::string> port;
  std::optional<std::string> protocol;
  // These two defaults match the fallbacks that fromJson passes for a missing key; keep both
  // places the same, or a rule built in code and one read from {} would differ.
  RuleNetwork network = RuleNetwork::tcpAndUdp;
  RuleOutbound outbound = RuleOutbound::proxy;

  bool operator==(const TunnelRule&) const = default;
  static constexpr std::string_view kRecordName = "TunnelRule";
  static constexpr auto kFields = std::tuple{field("ruleSetUrl", &TunnelRule::ruleSetUrl),
                                             field("domains", &TunnelRule::domains),
                                             field("ip", &TunnelRule::ip),
                                             field("port", &TunnelRule::port),
                                             field("protocol", &TunnelRule::protocol),
                                             field("network", &TunnelRule::network),
                                             field("outbound", &TunnelRule::outbound)};

  nlohmann::ordered_json toJson() const;
  static TunnelRule fromJson(const nlohmann::ordered_json& json);
};

// The build's choices for the DNS resolvers and the connectivity test.
const std::string& defaultRemoteDnsAddress();
const std::string& defaultDirectDnsAddress();
// The three URLs offered for the connectivity test; the first is the default.
const std::vector<std::string>& connectionTestUrls();

// The VPN options handed to the core before every start. The defaults are the fixed ones; the
// current options take four fields from preferences and the test interval from a random draw.
struct TunnelConfigOption {
  // The member initializers are the fixed defaults. fromJson overwrites them all, so they never
  // fill in for a key missing from the JSON.
  std::string region = "cn";
  bool blockAds = true;
  bool executeConfigAsIs = false;
  LogLevel logLevel = LogLevel::warn;
  std::string logFile;
  // Copies the shared string, so changing the address in one object leaves the default alone.
  std::string remoteDnsAddress = defaultRemoteDnsAddress();
  DomainStrategy remoteDnsDomainStrategy = DomainStrategy::ipv4Only;
  std::string directDnsAddress = defaultDirectDnsAddress();
  DomainStrategy directDnsDomainStrategy = DomainStrategy::ipv4Only;
  // The nonzero default ports, here and in clashApiPort, are all different; keep them so when
  // changing one. The type is a plain int, and fromJson checks only that a number fits it, not
  // that it is a valid port.
  int mixedPort = 12334;
  int tproxyPort = 12335;
  int directPort = 0;
  int redirectPort = 12336;
  TunImplementation tunImplementation = TunImplementation::gvisor;
  int mtu = 9000;
  bool strictRoute = true;
  std::vector<std::string> testRouteExcludeAddress;
  // front() needs at least one entry, so the list of test URLs must not become empty.
  std::string connectionTestUrl = connectionTestUrls().front();
  // Finer than the JSON, which holds whole seconds: 90.5 seconds comes back as 90 and then
  // compares unequal to the original.
  std::chrono::microseconds urlTestInterval = std::chrono::minutes(30);
  bool enableClashApi = true;
  int clashApiPort = 16756;
  bool enableTun = true;
  bool setSystemProxy = false;
  bool bypassLan = false;
  bool allowConnectionFromLan = false;
  bool enableFakeDns = false;
  bool independentDnsCache = true;
  // The order is kept through JSON and counts in the comparison, so the same rules in another
  // order are different options.
  std::vector<TunnelRule> rules;
  TunnelTlsTricks tlsTricks;
  // Two independent blocks, written under "warp" and "warp2"; fromJson needs both, even when
  // neither is enabled.
  TunnelWarpOption warp;
  TunnelWarpOption warp2;

  bool operator==(const TunnelConfigOption&) const = default;
  static constexpr std::string_view kRecordName = "TunnelConfigOption";
  // Lists the members in declaration order. A member left out still compiles and still counts in
  // operator==, so the omission is easy to miss.
  static constexpr auto kFields =
      std::tuple{field("region", &TunnelConfigOption::region),
                 field("blockAds", &TunnelConfigOption::blockAds),
                 field("executeConfigAsIs", &TunnelConfigOption::executeConfigAsIs),
                 field("logLevel", &TunnelConfigOption::logLevel),
                 field("logFile", &TunnelConfigOption::logFile),
                 field("remoteDnsAddress", &TunnelConfigOption::remoteDnsAddress),
                 field("remoteDnsDomainStrategy", &TunnelConfigOption::remoteDnsDomainStrategy),
                 field("directDnsAddress", &TunnelConfigOption::directDnsAddress),
                 field("directDnsDomainStrategy", &TunnelConfigOption::directDnsDomainStrategy),
                 field("mixedPort", &TunnelConfigOption::mixedPort),
                 field("tproxyPort", &TunnelConfigOption::tproxyPort),
                 field("directPort", &TunnelConfigOption::directPort),
                 field("redirectPort", &TunnelConfigOption::redirectPort),
                 field("tunImplementation", &TunnelConfigOption::tunImplementation),
                 field("mtu", &TunnelConfigOption::mtu),
                 field("strictRoute", &TunnelConfigOption::strictRoute),
                 field("testRouteExcludeAddress", &TunnelConfigOption::testRouteExcludeAddress),
                 field("connectionTestUrl", &TunnelConfigOption::connectionTestUrl),
                 field("urlTestInterval", &TunnelConfigOption::urlTestInterval),
                 field("enableClashApi", &TunnelConfigOption::enableClashApi),
                 field("clashApiPort", &TunnelConfigOption::clashApiPort),
                 field("enableTun", &TunnelConfigOption::enableTun),
                 field("setSystemProxy", &TunnelConfigOption::setSystemProxy),
                 field("bypassLan", &TunnelConfigOption::bypassLan),
                 field("allowConnectionFromLan", &TunnelConfigOption::allowConnectionFromLan),
                 field("enableFakeDns", &TunnelConfigOption::enableFakeDns),
                 field("independentDnsCache", &TunnelConfigOption::independentDnsCache),
                 field("rules", &TunnelConfigOption::rules),
                 field("tlsTricks", &TunnelConfigOption::tlsTricks),
                 field("warp", &TunnelConfigOption::warp),
                 field("warp2", &TunnelConfigOption::warp2)};

  // The core's input: kebab-case keys in field order.
  nlohmann::ordered_json toJson() const;
  // Throws ConfigOptionFormatError or std::invalid_argument.
  static TunnelConfigOption fromJson(const nlohmann::ordered_json& json);
};

}  // namespace vesk::core
