#pragma once

#include <string>

namespace vesk::standin_core {

// The egress adapter as JSON: the interface of the default IPv4 route with its index, name and
// whether the system forwards IP packets on it, {"checked": true, "index": …, "alias": …,
// "forwarding": …, "forwarding6": …, "weak_host_send": false}; {"checked": false, "error": …}
// when there is no default route.
std::string readEgressRouting();

}  // namespace vesk::standin_core
