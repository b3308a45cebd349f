/*
 * Finds the interface that carries the default IPv4 route and describes it as JSON. The name comes
 * from the kernel's route table, and the index and forwarding flags are then looked up by that
 * name.
 */
#include "egress_routing.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <net/if.h>
#include <net/route.h>

#include <nlohmann/json.hpp>

namespace vesk::standin_core {
namespace {

// The interface of the default route with the lowest metric, from /proc/net/route.
std::string defaultRouteInterface() {
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  std::string best;
  long bestMetric = std::numeric_limits<long>::max();
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, mask;
    unsigned flags = 0;
    long refs = 0, use = 0, metric = 0;
    // The flags are hexadecimal and the metric is decimal, hence the switch of base; a line that
    // does not fit is skipped.
    if (!(fields >> name >> destination >> gateway >> std::hex >> flags >> std::dec >> refs >>
          use >> metric >> mask))
      continue;
    if (destination != "00000000" || mask != "00000000" || (flags & RTF_UP) == 0) continue;
    // Of wlan0 with 600 and eth0 with 100, eth0 wins; on a tie the earlier line stays.
    if (metric < bestMetric) {
      best = name;
      bestMetric = metric;
    }
  }
  return best;
}

// A 0/1 value of /proc/sys; false when the file is missing.
bool flagOn(const std::string& path) {
  std::ifstream file(path);
  int value = 0;
  return (file >> value) && value != 0;
}

}  // namespace

std::string readEgressRouting() {
  const std::string name = defaultRouteInterface();
  const unsigned index = name.empty() ? 0 : if_nametoindex(name.c_str());
  // Index 0 also covers an interface that vanished after the table was read.
  if (index == 0) {
    return nlohmann::ordered_json{{"checked", false}, {"error", "no default route"}}.dump();
  }
  nlohmann::ordered_json answer = {
      {"checked", true},
      {"index", index},
      {"alias", name},
      {"forwarding", flagOn("/proc/sys/net/ipv4/conf/" + name + "/forwarding")},
      {"forwarding6", flagOn("/proc/sys/net/ipv6/conf/" + name + "/forwarding")},
      // Linux has no per-interface weak host send setting.
      {"weak_host_send", false},
  };
  return answer.dump();
}

}  // namespace vesk::standin_core
