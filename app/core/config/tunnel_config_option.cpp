/*
 * Writes the VPN options as kebab-case JSON and reads them back strictly. Each toJson has a
 * fromJson that uses the same keys, and the nested structs are converted by their own pair.
 * Reading goes through small typed helpers: required finds the value, a helper checks its kind and
 * range, and the first mismatch throws ConfigOptionFormatError, so no half-read options are
 * returned. Enumerations travel as texts, whose position in the jsonTexts lists equals the
 * enumerator's value. A new option needs its key in both directions.
 */
#include "core/config/tunnel_config_option.h"

#include <cmath>
#include <limits>

#include "core/config/core_build_settings.h"

namespace vesk::core {

using Json = nlohmann::ordered_json;

// The argument only selects the overload. The list must follow the enumerator order: jsonTextOf
// indexes it by value and readEnum casts the found index back, so swapping two texts would change
// what stored options mean without any error.
const std::vector<std::string>& jsonTexts(LogLevel) {
  static const std::vector<std::string> texts{"trace", "debug", "info", "warn",
                                              "error", "fatal", "panic"};
  return texts;
}
// The first text is empty and stands for DomainStrategy::automatic, so "" is a valid strategy here
// and not a missing one.
const std::vector<std::string>& jsonTexts(DomainStrategy) {
  static const std::vector<std::string> texts{"", "prefer_ipv6", "prefer_ipv4", "ipv4_only",
                                              "ipv6_only"};
  return texts;
}
const std::vector<std::string>& jsonTexts(TunImplementation) {
  static const std::vector<std::string> texts{"mixed", "system", "gvisor"};
  return texts;
}
const std::vector<std::string>& jsonTexts(WarpDetourMode) {
  static const std::vector<std::string> texts{"proxy_over_warp", "warp_over_proxy"};
  return texts;
}
// Index 0 is the empty text, which stands for RuleNetwork::tcpAndUdp.
const std::vector<std::string>& jsonTexts(RuleNetwork) {
  static const std::vector<std::string> texts{"", "tcp", "udp"};
  return texts;
}
const std::vector<std::string>& jsonTexts(RuleOutbound) {
  static const std::vector<std::string> texts{"proxy", "bypass", "block"};
  return texts;
}

// The string is built on the first call, so a TunnelConfigOption made during static initialization
// in another source file still gets a ready default.
const std::string& defaultRemoteDnsAddress() {
  static const std::string address = kRemoteDnsAddress;
  return address;
}
const std::string& defaultDirectDnsAddress() {
  static const std::string address = kDirectDnsAddress;
  return address;
}
// The order matters: the default member initializer of connectionTestUrl takes the first entry.
const std::vector<std::string>& connectionTestUrls() {
  static const std::vector<std::string> urls{kConnectionTestUrl, kResolverTestUrl,
                                             kCaptivePortalTestUrl};
  return urls;
}

namespace {

// The reader's names of JSON kinds, for the messages of a wrong type.
std::string kindOf(const Json& value) {
  // Signed and unsigned integers share one name, since the library's split between them means
  // nothing to whoever reads the message.
  switch (value.type()) {
    case Json::value_t::null:
      return "Null";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::string:
      return "String";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "int";
    case Json::value_t::number_float:
      return "double";
    case Json::value_t::array:
      return "List<dynamic>";
    case Json::value_t::object:
      return "Map<String, dynamic>";
    default:
      return "dynamic";
  }
}

// Being noreturn, it lets the readers below go straight on to the conversion after their check. A
// missing "block-ads" gives: "block-ads": type 'Null' is not a subtype of type 'bool'.
[[noreturn]] void wrongType(const std::string& key, const Json& value, const char* wanted) {
  throw ConfigOptionFormatError("\"" + key + "\": type '" + kindOf(value) +
                                "' is not a subtype of type '" + wanted + "'");
}

// A missing key is turned into null, so callers handle both cases with one check. The null is
// static because a reference to it is returned; a found value is a reference into `object` and
// lives no longer than that.
const Json& required(const Json& object, const std::string& key) {
  static const Json kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

bool readBool(const Json& object, const std::string& key) {
  const auto& value = required(object, key);
  if (!value.is_boolean()) wrongType(key, value, "bool");
  return value.get<bool>();
}

std::string readText(const Json& object, const std::string& key) {
  const auto& value = required(object, key);
  if (!value.is_string()) wrongType(key, value, "String");
  return value.get<std::string>();
}

// Integers or reals, truncated.
std::int64_t readNumber(const Json& object, const std::string& key) {
  const auto& value = required(object, key);
  if (!value.is_number()) wrongType(key, value, "num");
  if (value.is_number_float()) {
    // The limit 9.0e18 lies below 2^63 (about 9.22e18), so the cast below is defined for whatever
    // passes; infinities and NaN are refused too. The cast cuts toward zero: 12.9 gives 12 and
    // -12.9 gives -12.
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::abs(number) > 9.0e18)
      throw ConfigOptionFormatError("\"" + key + "\": number out of range");
    return static_cast<std::int64_t>(number);
  }
  // The library keeps integers above the signed 64-bit maximum as unsigned, and converting one to
  // std::int64_t would turn it into a negative number.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw ConfigOptionFormatError("\"" + key + "\": number out of range");
  return value.get<std::int64_t>();
}

// Narrows in a second step: 3000000000 passes readNumber but does not fit a 32-bit int, so it is
// refused here and not wrapped.
int readInt(const Json& object, const std::string& key) {
  const auto number = readNumber(object, key);
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
    throw ConfigOptionFormatError("\"" + key + "\": number out of range");
  return static_cast<int>(number);
}

// The returned reference points into `object`, so the parent JSON must outlive its use.
const Json& readObject(const Json& object, const std::string& key) {
  const auto& value = required(object, key);
  if (!value.is_object()) wrongType(key, value, "Map<String, dynamic>");
  return value;
}

OptionalRange readRange(const Json& object, const std::string& key) {
  const auto text = readText(object, key);
  // OptionalRange::parse throws std::invalid_argument; it is rethrown as the error type of the
  // other readers. The message is passed on as it is and names the bad text, not the key.
  try {
    return OptionalRange::parse(text);
  } catch (const std::invalid_argument& error) {
    throw ConfigOptionFormatError(error.what());
  }
}

// An empty text still takes its place in the list: for RuleNetwork the result is ", tcp, udp".
std::string supportedValues(const std::vector<std::string>& texts) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) joined += (i == 0 ? "" : ", ") + texts[i];
  return joined;
}

// A member by its JSON text; `fallback` stands in for a missing or null value when given.
template <class E>
E readEnum(const Json& object, const std::string& key, std::optional<E> fallback = std::nullopt) {
  // E{} is the enumerator with value 0 and serves only to pick the jsonTexts overload.
  const auto& texts = jsonTexts(E{});
  const auto& value = required(object, key);
  // The fallback covers a missing key or null only. An unknown text or a value of another kind
  // throws even when a fallback is given.
  if (value.is_null()) {
    if (fallback) return *fallback;
    throw ConfigOptionFormatError("A value must be provided. Supported values: " +
                                  supportedValues(texts));
  }
  if (value.is_string()) {
    const auto text = value.get<std::string>();
    // The index is the enumerator's value: "udp" is found at 2 in the RuleNetwork list and becomes
    // RuleNetwork::udp. The comparison is exact, so "UDP" is refused.
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == text) return static_cast<E>(i);
    throw ConfigOptionFormatError(
        "`" + text + "` is not one of the supported values: " + supportedValues(texts));
  }
  // A value that is no text is quoted in its JSON form, so the number 5 is reported as `5`.
  throw ConfigOptionFormatError("`" + value.dump() +
                                "` is not one of the supported values: " + supportedValues(texts));
}

// Null and a missing key give nullopt, while "" stays a present, empty text. The two differ when
// options are compared.
std::optional<std::string> readOptionalText(const Json& object, const std::string& key) {
  const auto& value = required(object, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) wrongType(key, value, "String?");
  return value.get<std::string>();
}

// An absent text is written as null, so its key stays in the output and readOptionalText restores
// nullopt.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

// Ranges are stored in their short text form, so the default fragmentSize appears as "10-30" and
// not as an object with min and max.
Json TunnelTlsTricks::toJson() const {
  Json json = Json::object();
  json["enable-fragment"] = enableFragment;
  json["fragment-size"] = fragmentSize.format();
  json["fragment-sleep"] = fragmentSleep.format();
  json["mixed-sni-case"] = mixedSniCase;
  json["enable-padding"] = enablePadding;
  json["padding-size"] = paddingSize.format();
  return json;
}

// Each key is required. The struct's defaults do not fill gaps, so a partial object throws; keys
// that are not asked for are ignored.
TunnelTlsTricks TunnelTlsTricks::fromJson(const Json& json) {
  TunnelTlsTricks tricks;
  tricks.enableFragment = readBool(json, "enable-fragment");
  tricks.fragmentSize = readRange(json, "fragment-size");
  tricks.fragmentSleep = readRange(json, "fragment-sleep");
  tricks.mixedSniCase = readBool(json, "mixed-sni-case");
  tricks.enablePadding = readBool(json, "enable-padding");
  tricks.paddingSize = readRange(json, "padding-size");
  return tricks;
}

// The three noise ranges are short texts such as "1-3", while noiseMode is a plain text that is
// neither parsed nor checked.
Json TunnelWarpOption::toJson() const {
  Json json = Json::object();
  json["enable"] = enable;
  json["mode"] = jsonTextOf(mode);
  json["wireguard-config"] = wireguardConfig;
  json["license-key"] = licenseKey;
  json["account-id"] = accountId;
  json["access-token"] = accessToken;
  json["clean-ip"] = cleanIp;
  json["clean-port"] = cleanPort;
  json["noise"] = noise.format();
  json["noise-size"] = noiseSize.format();
  json["noise-delay"] = noiseDelay.format();
  json["noise-mode"] = noiseMode;
  return json;
}

// As with the TLS tricks, a missing key is an error. Account texts that are not set must be
// present as "", because readText refuses null.
TunnelWarpOption TunnelWarpOption::fromJson(const Json& json) {
  TunnelWarpOption warp;
  warp.enable = readBool(json, "enable");
  warp.mode = readEnum<WarpDetourMode>(json, "mode");
  warp.wireguardConfig = readText(json, "wireguard-config");
  warp.licenseKey = readText(json, "license-key");
  warp.accountId = readText(json, "account-id");
  warp.accessToken = readText(json, "access-token");
  warp.cleanIp = readText(json, "clean-ip");
  warp.cleanPort = readInt(json, "clean-port");
  warp.noise = readRange(json, "noise");
  warp.noiseSize = readRange(json, "noise-size");
  warp.noiseDelay = readRange(json, "noise-delay");
  warp.noiseMode = readText(json, "noise-mode");
  return warp;
}

// Absent conditions are written as null, while network and outbound have a text in each case;
// tcpAndUdp is written as "".
Json TunnelRule::toJson() const {
  Json json = Json::object();
  json["rule-set-url"] = optionalText(ruleSetUrl);
  json["domains"] = optionalText(domains);
  json["ip"] = optionalText(ip);
  json["port"] = optionalText(port);
  json["protocol"] = optionalText(protocol);
  json["network"] = jsonTextOf(network);
  json["outbound"] = jsonTextOf(outbound);
  return json;
}

// The lenient reader among these: every key may be missing. {"outbound":"block"} gives a rule with
// no texts set, network tcpAndUdp and outbound block.
TunnelRule TunnelRule::fromJson(const Json& json) {
  TunnelRule rule;
  rule.ruleSetUrl = readOptionalText(json, "rule-set-url");
  rule.domains = readOptionalText(json, "domains");
  rule.ip = readOptionalText(json, "ip");
  rule.port = readOptionalText(json, "port");
  rule.protocol = readOptionalText(json, "protocol");
  rule.network = readEnum<RuleNetwork>(json, "network", RuleNetwork::tcpAndUdp);
  rule.outbound = readEnum<RuleOutbound>(json, "outbound", RuleOutbound::proxy);
  return rule;
}

// ordered_json keeps insertion order, so the order of these statements is the order of the keys in
// the output.
Json TunnelConfigOption::toJson() const {
  Json json = Json::object();
  json["region"] = region;
  json["block-ads"] = blockAds;
  json["execute-config-as-is"] = executeConfigAsIs;
  json["log-level"] = jsonTextOf(logLevel);
  json["log-file"] = logFile;
  json["remote-dns-address"] = remoteDnsAddress;
  json["remote-dns-domain-strategy"] = jsonTextOf(remoteDnsDomainStrategy);
  json["direct-dns-address"] = directDnsAddress;
  json["direct-dns-domain-strategy"] = jsonTextOf(directDnsDomainStrategy);
  json["mixed-port"] = mixedPort;
  json["tproxy-port"] = tproxyPort;
  json["direct-port"] = directPort;
  json["redirect-port"] = redirectPort;
  json["tun-implementation"] = jsonTextOf(tunImplementation);
  json["mtu"] = mtu;
  json["strict-route"] = strictRoute;
  json["test-route-exclude-address"] = testRouteExcludeAddress;
  json["connection-test-url"] = connectionTestUrl;
  // The interval is held in microseconds but written in whole seconds: 30 minutes is 1,800,000,000
  // microseconds and becomes 1800. A fraction of a second is dropped.
  json["url-test-interval"] = urlTestInterval.count() / 1'000'000;
  json["enable-clash-api"] = enableClashApi;
  json["clash-api-port"] = clashApiPort;
  json["enable-tun"] = enableTun;
  json["set-system-proxy"] = setSystemProxy;
  json["bypass-lan"] = bypassLan;
  json["allow-connection-from-lan"] = allowConnectionFromLan;
  json["enable-fake-dns"] = enableFakeDns;
  json["independent-dns-cache"] = independentDnsCache;
  // Starting from an explicit array makes an empty rule list come out as []. A default Json would
  // be null, which fromJson refuses.
  Json ruleList = Json::array();
  for (const auto& rule : rules) ruleList.push_back(rule.toJson());
  json["rules"] = std::move(ruleList);
  json["tls-tricks"] = tlsTricks.toJson();
  json["warp"] = warp.toJson();
  json["warp2"] = warp2.toJson();
  return json;
}

// Outside the rules, every key must be present with the right kind, so a JSON holding only some
// options can't be read directly; it has to be laid over a complete one first.
TunnelConfigOption TunnelConfigOption::fromJson(const Json& json) {
  // The root has no key of its own, so "options" takes its place in the message.
  if (!json.is_object()) wrongType("options", json, "Map<String, dynamic>");
  TunnelConfigOption options;
  options.region = readText(json, "region");
  options.blockAds = readBool(json, "block-ads");
  options.executeConfigAsIs = readBool(json, "execute-config-as-is");
  options.logLevel = readEnum<LogLevel>(json, "log-level");
  options.logFile = readText(json, "log-file");
  options.remoteDnsAddress = readText(json, "remote-dns-address");
  options.remoteDnsDomainStrategy = readEnum<DomainStrategy>(json, "remote-dns-domain-strategy");
  options.directDnsAddress = readText(json, "direct-dns-address");
  options.directDnsDomainStrategy = readEnum<DomainStrategy>(json, "direct-dns-domain-strategy");
  options.mixedPort = readInt(json, "mixed-port");
  options.tproxyPort = readInt(json, "tproxy-port");
  options.directPort = readInt(json, "direct-port");
  options.redirectPort = readInt(json, "redirect-port");
  options.tunImplementation = readEnum<TunImplementation>(json, "tun-implementation");
  options.mtu = readInt(json, "mtu");
  options.strictRoute = readBool(json, "strict-route");

  const auto& excluded = required(json, "test-route-exclude-address");
  if (!excluded.is_array()) wrongType("test-route-exclude-address", excluded, "List<dynamic>");
  // The list from the JSON replaces what the struct starts with, even if a default entry is added
  // to it later.
  options.testRouteExcludeAddress.clear();
  for (const auto& address : excluded) {
    if (!address.is_string()) wrongType("test-route-exclude-address", address, "String");
    options.testRouteExcludeAddress.push_back(address.get<std::string>());
  }

  options.connectionTestUrl = readText(json, "connection-test-url");
  const auto seconds = readNumber(json, "url-test-interval");
  // Storing the seconds as microseconds multiplies them by 1,000,000, which must fit 64 bits. The
  // largest accepted value is 9223372036854; one more would overflow in the assignment below.
  if (seconds > std::numeric_limits<std::int64_t>::max() / 1'000'000 ||
      seconds < std::numeric_limits<std::int64_t>::min() / 1'000'000)
    throw ConfigOptionFormatError("\"url-test-interval\": number out of range");
  options.urlTestInterval = std::chrono::seconds(seconds);
  options.enableClashApi = readBool(json, "enable-clash-api");
  options.clashApiPort = readInt(json, "clash-api-port");
  options.enableTun = readBool(json, "enable-tun");
  options.setSystemProxy = readBool(json, "set-system-proxy");
  options.bypassLan = readBool(json, "bypass-lan");
  options.allowConnectionFromLan = readBool(json, "allow-connection-from-lan");
  options.enableFakeDns = readBool(json, "enable-fake-dns");
  options.independentDnsCache = readBool(json, "independent-dns-cache");

  const auto& rules = required(json, "rules");
  if (!rules.is_array()) wrongType("rules", rules, "List<dynamic>");
  options.rules.clear();
  // One bad rule makes the whole reading fail; it is not skipped. Rules keep their order from the
  // array.
  for (const auto& rule : rules) {
    if (!rule.is_object()) wrongType("rules", rule, "Map<String, dynamic>");
    options.rules.push_back(TunnelRule::fromJson(rule));
  }

  // readObject checks the kind first, so a null or a text here is reported under this key and not
  // as a missing key inside the nested object.
  options.tlsTricks = TunnelTlsTricks::fromJson(readObject(json, "tls-tricks"));
  options.warp = TunnelWarpOption::fromJson(readObject(json, "warp"));
  options.warp2 = TunnelWarpOption::fromJson(readObject(json, "warp2"));
  return options;
}

}  // namespace vesk::core
