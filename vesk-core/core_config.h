#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesk::standin_core {

// One entry of the configuration's "outbounds" array. A group ("selector" or "urltest") has
// members; any other type is a proxy, which needs a server unless it is "direct", "block" or
// "dns".
struct ConfiguredOutbound {
  std::string tag;
  std::string type;
  std::string server;
  std::uint16_t serverPort = 0;
  nlohmann::json ipinfo;  // optional exit location, an object with IpInfo's field names
  std::vector<std::string> members;
  std::string defaultMember;  // selector only: the member selected at start

  bool isGroup() const { return type == "selector" || type == "urltest"; }
  bool hasServer() const { return !server.empty(); }
};

struct CoreConfig {
  std::vector<ConfiguredOutbound> outbounds;  // in the configuration's order
  std::vector<std::size_t> groups;            // indices into outbounds, in order; the first is live
  std::string normalised;                     // the core's own form of the configuration text
};

enum class ConfigErrorKind { empty, notJson, invalid };

struct ConfigError {
  ConfigErrorKind kind;
  std::string message;
};

// Tag of the selector group added to a configuration that has none.
inline constexpr std::string_view kDefaultGroupTag = "select";

// Reads a configuration: a JSON object whose "outbounds" array holds proxies and groups. A
// configuration without a group gets one selector group over all its proxies, first in the list.
std::expected<CoreConfig, ConfigError> parseCoreConfig(std::string_view text);

}  // namespace vesk::standin_core
