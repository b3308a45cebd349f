#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vesk::standin_core::testing {

// Groups arranged as a ladder `depth` levels deep: each level's two urltest groups both name both
// groups of the next level, and the last level names two proxies on 127.0.0.1 at `port`. There
// are 2^depth paths from the top, so walking them all never ends for a depth of 40.
inline std::string ladderConfig(int depth, std::uint16_t port) {
  auto level = [](int i) {
    return nlohmann::json::array({"L" + std::to_string(i) + "a", "L" + std::to_string(i) + "b"});
  };
  nlohmann::json outbounds = nlohmann::json::array();
  outbounds.push_back({{"type", "selector"}, {"tag", "select"}, {"outbounds", level(0)}});
  for (int i = 0; i < depth; ++i) {
    const auto next = i + 1 < depth ? level(i + 1) : nlohmann::json::array({"p1", "p2"});
    for (const auto& tag : level(i))
      outbounds.push_back({{"type", "urltest"}, {"tag", tag}, {"outbounds", next}});
  }
  for (const char* tag : {"p1", "p2"}) {
    outbounds.push_back(
        {{"type", "vless"}, {"tag", tag}, {"server", "127.0.0.1"}, {"server_port", port}});
  }
  return nlohmann::json{{"outbounds", outbounds}}.dump();
}

}  // namespace vesk::standin_core::testing
