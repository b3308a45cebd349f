/*
 * Builds a JSON config that spreads any number of local proxies over a few ports.
 */
#include "many_proxy_config.h"

#include <nlohmann/json.hpp>

namespace vesk::standin_core::testing {

// `ports` must not be empty when `count` is above 0, because the index is taken modulo its size.
// Ports {7001, 7002} with count 3 give 7001, 7002, 7001.
std::string manyProxyConfig(const std::vector<std::uint16_t>& ports, int count) {
  nlohmann::json proxies = nlohmann::json::array();
  nlohmann::json tags = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const std::string tag = "node-" + std::to_string(i);
    proxies.push_back({{"type", "vless"},
                       {"tag", tag},
                       {"server", "127.0.0.1"},
                       {"server_port", ports[static_cast<std::size_t>(i) % ports.size()]}});
    tags.push_back(tag);
  }
  // Works on a copy, so that "auto" is not listed as a member of its own group.
  nlohmann::json select = tags;
  select.insert(select.begin(), "auto");
  nlohmann::json outbounds = {
      {{"type", "selector"}, {"tag", "select"}, {"outbounds", select}},
      {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", tags}},
  };
  outbounds.insert(outbounds.end(), proxies.begin(), proxies.end());
  return nlohmann::json{{"outbounds", outbounds}}.dump();
}

}  // namespace vesk::standin_core::testing
