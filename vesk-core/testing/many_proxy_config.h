#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::standin_core::testing {

// `count` proxies "node-<i>" on 127.0.0.1 at `ports[i % ports.size()]`, all in a urltest group
// "auto", and a selector "select" over "auto" and every proxy.
std::string manyProxyConfig(const std::vector<std::uint16_t>& ports, int count);

}  // namespace vesk::standin_core::testing
