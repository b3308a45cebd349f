#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesk::foundation {

// One way to reach a server: directly, or through an HTTP proxy at host and port.
struct ProxyRoute {
  std::string host;
  int port = 0;

  bool isDirect() const { return host.empty(); }
  bool operator==(const ProxyRoute&) const = default;
};

// The routes of a proxy rule such as "PROXY localhost:12334; DIRECT", in the order they are
// tried: the next one is used only when the proxy before it cannot be reached. Entries that are
// not understood are skipped; a rule with none left means direct.
std::vector<ProxyRoute> parseProxyRule(std::string_view rule);

}  // namespace vesk::foundation
