// The VPN options record: its JSON form, its text form and the range and enumeration texts.
#include <gtest/gtest.h>

#include "core/config/domain_strategy.h"
#include "core/config/tunnel_config_option.h"

namespace vesk::core {
namespace {

using Json = nlohmann::ordered_json;

// Builds the expected text by hand instead of through the writer, so a renamed key, a changed
// default or a different order shows up as a mismatch. Only the addresses and the test URL are
// taken from the program's own functions. The interval is pasted in without quotes, because the
// record writes it as a JSON number.
std::string defaultsJson(const std::string& interval) {
  // One text serves both "warp" and "warp2", so the two records must keep the same defaults and
  // the same key order.
  const std::string warp =
      R"({"enable":false,"mode":"warp_over_proxy","wireguard-config":"","license-key":"",)"
      R"("account-id":"","access-token":"","clean-ip":"auto","clean-port":0,"noise":"1-3",)"
      R"("noise-size":"10-30","noise-delay":"10-30","noise-mode":"m4"})";
  return R"({"region":"cn","block-ads":true,"execute-config-as-is":false,"log-level":"warn",)"
         R"("log-file":"","remote-dns-address":")" +
         defaultRemoteDnsAddress() +
         R"(","remote-dns-domain-strategy":"ipv4_only","direct-dns-address":")" +
         defaultDirectDnsAddress() +
         R"(","direct-dns-domain-strategy":"ipv4_only","mixed-port":12334,"tproxy-port":12335,)"
         R"("direct-port":0,"redirect-port":12336,"tun-implementation":"gvisor","mtu":9000,)"
         R"("strict-route":true,"test-route-exclude-address":[],"connection-test-url":")" +
         connectionTestUrls().front() + R"(","url-test-interval":)" + interval +
         R"(,"enable-clash-api":true,"clash-api-port":16756,"enable-tun":true,)"
         R"("set-system-proxy":false,"bypass-lan":false,"allow-connection-from-lan":false,)"
         R"("enable-fake-dns":false,"independent-dns-cache":true,"rules":[],)"
         R"("tls-tricks":{"enable-fragment":false,"fragment-size":"10-30","fragment-sleep":"2-8",)"
         R"("mixed-sni-case":false,"enable-padding":false,"padding-size":"1-1500"},"warp":)" +
         warp + R"(,"warp2":)" + warp + "}";
}

// The comparison is made on the dumped text, not on parsed values, so key order and the absence of
// spaces count too.
TEST(TunnelConfigOptionTest, DefaultsAreWrittenInKeyOrderAsCompactJson) {
  TunnelConfigOption options;
  // The interval is written in whole seconds and the rest is dropped: 25 min and 999 ms is
  // 1500.999 s, which must give 1500 and not 1501.
  options.urlTestInterval = std::chrono::minutes(25) + std::chrono::milliseconds(999);
  EXPECT_EQ(options.toJson().dump(), defaultsJson("1500"));
}

// Sets values whose JSON form is special (empty text, nulls, half-open ranges, a list of records),
// since a loss in either direction would break the final equality.
TEST(TunnelConfigOptionTest, JsonReadsBackToTheSameRecord) {
  TunnelConfigOption options;
  // The automatic strategy has no word of its own in JSON. It is written as empty text, and
  // reading must turn that back into automatic.
  options.remoteDnsDomainStrategy = DomainStrategy::automatic;
  options.testRouteExcludeAddress = {"10.0.0.0/8"};
  options.rules = {TunnelRule{.domains = "example.com", .outbound = RuleOutbound::bypass},
                   TunnelRule{.ruleSetUrl = "https://rules.example/set.srs",
                              .network = RuleNetwork::udp,
                              .outbound = RuleOutbound::block}};
  // Inside the options a range is written as its short text, so this one becomes "5" and reads
  // back as a minimum. A range with only a maximum could not be used here, because its text would
  // also come back as a minimum.
  options.tlsTricks.fragmentSize = OptionalRange{5, std::nullopt};
  options.warp2.noise = OptionalRange{};
  // 1260 s is a whole number of seconds on purpose: a fraction would be cut off in writing and the
  // record read back would differ.
  options.urlTestInterval = std::chrono::seconds(1260);
  const auto json = options.toJson();
  EXPECT_EQ(json["remote-dns-domain-strategy"], "");
  // Unset fields of a rule are still written, as null, while the default network, TCP and UDP
  // together, is written as empty text.
  EXPECT_EQ(json["rules"][0].dump(),
            R"({"rule-set-url":null,"domains":"example.com","ip":null,"port":null,)"
            R"("protocol":null,"network":"","outbound":"bypass"})");
  EXPECT_EQ(TunnelConfigOption::fromJson(json), options);
}

// The text form uses the field names and the enumerators' names, not the JSON keys and values:
// blockAds instead of block-ads, DomainStrategy.ipv4Only instead of ipv4_only.
TEST(TunnelConfigOptionTest, TextFormNamesEveryFieldInOrder) {
  const auto text = foundation::textOf(TunnelConfigOption{});
  EXPECT_TRUE(
      text.starts_with("TunnelConfigOption(region: cn, blockAds: true, "
                       "executeConfigAsIs: false, logLevel: LogLevel.warn, logFile: , "))
      << text;
  EXPECT_NE(text.find("remoteDnsDomainStrategy: DomainStrategy.ipv4Only"), std::string::npos);
  EXPECT_NE(text.find("tlsTricks: TunnelTlsTricks(enableFragment: false, fragmentSize: "
                      "OptionalRange(min: 10, max: 30), "),
            std::string::npos);
  EXPECT_NE(text.find("warp: TunnelWarpOption(enable: false, mode: WarpDetourMode.warpOverProxy"),
            std::string::npos);
  // In this form the automatic strategy does have a word, "auto", although its JSON text is empty.
  EXPECT_EQ(foundation::textOf(DomainStrategy::automatic), "DomainStrategy.auto");
  EXPECT_EQ(foundation::textOf(TunnelRule{}),
            "TunnelRule(ruleSetUrl: null, domains: null, ip: null, port: null, protocol: null, "
            "network: RuleNetwork.tcpAndUdp, outbound: RuleOutbound.proxy)");
}

TEST(TunnelConfigOptionTest, RangesReadAndWriteTheirShortText) {
  struct Case {
    std::string text;
    OptionalRange range;
  };
  // Each pair is checked in both directions. A lone number is a minimum without a maximum, empty
  // text is a range with neither end, and a zero minimum is kept as "0" instead of being taken for
  // an absent one.
  for (const auto& c : std::vector<Case>{
           {"10-30", {10, 30}}, {"7", {7, std::nullopt}}, {"", {}}, {"0-1500", {0, 1500}}}) {
    EXPECT_EQ(OptionalRange::parse(c.text), c.range) << c.text;
    EXPECT_EQ(c.range.format(), c.text);
  }
  // Only a maximum is written as its number, which reads back as a minimum.
  EXPECT_EQ((OptionalRange{std::nullopt, 30}).format(), "30");
  EXPECT_EQ(OptionalRange::parse("30"), (OptionalRange{30, std::nullopt}));
  // Two dashes make three parts, even when the parts are empty as in "--". Such text is refused
  // with a message that quotes the whole input.
  for (const std::string bad : {"1-2-3", "--"}) {
    try {
      OptionalRange::parse(bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), "Invalid range: " + bad);
    }
  }
  // Here the number of parts is acceptable but a part is not a whole number. In "-5" the dash
  // counts as the separator, so the text is an empty minimum followed by 5 and not a negative
  // number. Only the exception's type is checked for these.
  for (const std::string bad : {"a-3", "-5", "1-x", "1.5"})
    EXPECT_THROW(OptionalRange::parse(bad), std::invalid_argument) << bad;
  // The object form names both ends, so a range with only a maximum survives it, unlike in the
  // short text. A missing key reads as an absent end.
  EXPECT_EQ((OptionalRange{1, std::nullopt}).toJson().dump(), R"({"min":1,"max":null})");
  EXPECT_EQ(OptionalRange::fromJson(Json::parse(R"({"max":4})")), (OptionalRange{std::nullopt, 4}));
}

// Each case spoils one thing in otherwise valid defaults, so the message can only come from that
// change. The messages are compared whole, which makes their wording, the quoted key and the order
// of the listed values part of what is kept fixed.
TEST(TunnelConfigOptionTest, ReadingRefusesMissingMistypedAndUnknownValues) {
  struct Case {
    std::string change;  // JSON merged over the defaults, or a key to remove ("-key")
    std::string message;
  };
  const std::string levels = "trace, debug, info, warn, error, fatal, panic";
  // An enumeration that is null and one whose key is missing give the same message, while a
  // missing plain value is reported as a wrong type, 'Null'. The empty entry at the start of some
  // lists is a supported value, the empty text.
  const std::vector<Case> cases{
      {R"({"log-level":"loud"})", "`loud` is not one of the supported values: " + levels},
      {R"({"log-level":null})", "A value must be provided. Supported values: " + levels},
      {"-log-level", "A value must be provided. Supported values: " + levels},
      {R"({"remote-dns-domain-strategy":"fast"})",
       "`fast` is not one of the supported values: , prefer_ipv6, prefer_ipv4, ipv4_only, "
       "ipv6_only"},
      {R"({"mtu":"1400"})", "\"mtu\": type 'String' is not a subtype of type 'num'"},
      {"-block-ads", "\"block-ads\": type 'Null' is not a subtype of type 'bool'"},
      {R"({"rules":[{"network":"sctp"}]})",
       "`sctp` is not one of the supported values: , tcp, udp"},
      {R"({"rules":[1]})", "\"rules\": type 'int' is not a subtype of type 'Map<String, dynamic>'"},
      {R"({"test-route-exclude-address":[1]})",
       "\"test-route-exclude-address\": type 'int' is not a subtype of type 'String'"},
      {R"({"warp":{"noise":"1-2-3"}})", "Invalid range: 1-2-3"},
      {R"({"warp2":{"mode":"sideways"}})",
       "`sideways` is not one of the supported values: proxy_over_warp, warp_over_proxy"},
      {R"({"tls-tricks":[]})",
       "\"tls-tricks\": type 'List<dynamic>' is not a subtype of type 'Map<String, dynamic>'"},
  };
  for (const auto& c : cases) {
    auto json = TunnelConfigOption{}.toJson();
    // A change given as JSON starts with a brace, so a leading dash can only mark a key to remove.
    if (c.change.starts_with("-")) {
      json.erase(c.change.substr(1));
    } else {
      for (const auto& [key, value] : Json::parse(c.change).items()) {
        // Objects are merged one level deep: {"warp":{"noise":"1-2-3"}} replaces the noise alone
        // and the other warp keys keep their defaults. Without this the reader could stop at a
        // missing key first. An array is not an object, so "tls-tricks":[] replaces the whole
        // value.
        if (value.is_object())
          for (const auto& [inner, innerValue] : value.items()) json[key][inner] = innerValue;
        else
          json[key] = value;
      }
    }
    try {
      TunnelConfigOption::fromJson(json);
      ADD_FAILURE() << c.change;
    } catch (const std::exception& error) {
      // The failures are caught through their common base, so this holds the message fixed but not
      // the exception's type.
      EXPECT_EQ(std::string(error.what()), c.message) << c.change;
    }
  }
}

// Both numbers have a fraction that is cut off. Rounding would show, since 1400.9 would become
// 1401.
TEST(TunnelConfigOptionTest, NumbersMayBeRealAndAreTruncated) {
  auto json = TunnelConfigOption{}.toJson();
  json["mtu"] = 1400.9;
  json["url-test-interval"] = 1500.5;
  const auto options = TunnelConfigOption::fromJson(json);
  EXPECT_EQ(options.mtu, 1400);
  EXPECT_EQ(options.urlTestInterval, std::chrono::seconds(1500));
}

// Rules are read more leniently than the options around them: a missing key, or a null outbound,
// leaves the field at its default instead of being refused.
TEST(TunnelConfigOptionTest, RuleKeysMayBeMissing) {
  const auto rule = TunnelRule::fromJson(Json::parse(R"({"ip":"10.0.0.0/8","outbound":null})"));
  EXPECT_EQ(rule, (TunnelRule{.ip = "10.0.0.0/8"}));
}

// Current texts pass unchanged and the camel-case ones become their underscore form. The match is
// exact in case, so "IPV4_ONLY" is as unknown as "fastest", and both give the empty text that
// stands for automatic. Reading the options, by contrast, refuses an unknown strategy.
TEST(DomainStrategyTest, OldTextsAreNormalised) {
  const std::vector<std::pair<std::string, std::string>> cases{{"ipv4_only", "ipv4_only"},
                                                               {"prefer_ipv4", "prefer_ipv4"},
                                                               {"prefer_ipv6", "prefer_ipv6"},
                                                               {"ipv6_only", "ipv6_only"},
                                                               {"auto", ""},
                                                               {"preferIpv6", "prefer_ipv6"},
                                                               {"preferIpv4", "prefer_ipv4"},
                                                               {"ipv4Only", "ipv4_only"},
                                                               {"ipv6Only", "ipv6_only"},
                                                               {"", ""},
                                                               {"IPV4_ONLY", ""},
                                                               {"fastest", ""}};
  for (const auto& [old, normalised] : cases) EXPECT_EQ(normalizeDomainStrategy(old), normalised);
}

}  // namespace
}  // namespace vesk::core
