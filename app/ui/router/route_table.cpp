/*
 * Holds the routes as a flat list in which each route names its parent by index, and answers
 * lookups by path or by name. buildRoutingConfig adds parents before children and stores full
 * paths, so match only compares whole strings and then climbs the parent indexes. The boot
 * configuration has a single nameless route and is shared, while each build gives a new object.
 */
#include "ui/router/route_table.h"

namespace vesk::ui {
namespace {

// The parts are views into the given path, so they must not outlive its text. Empty parts are
// dropped: "//auth/" gives just "auth".
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

std::string joinPaths(std::string_view parent, std::string_view child) {
  std::string joined;
  for (const auto part : segments(parent)) joined.append("/").append(part);
  for (const auto part : segments(child)) joined.append("/").append(part);
  return joined.empty() ? "/" : joined;
}

std::string_view pathOf(std::string_view location) {
  const auto end = location.find_first_of("?#");
  return location.substr(0, end);
}

std::vector<int> RoutingConfig::match(std::string_view path) const {
  path = pathOf(path);
  // A trailing slash names the same page.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  for (int i = 0; i < static_cast<int>(routes.size()); ++i) {
    if (routes[i].path != path) continue;
    std::vector<int> chain;
    // Climbing from the match and inserting at the front puts the top-level route first. In the
    // full tree "/auth/verify-email?x" matches index 10, whose parent is 7, so the chain is [7,
    // 10].
    for (int at = i; at >= 0; at = routes[at].parent) chain.insert(chain.begin(), at);
    return chain;
  }
  return {};
}

std::optional<int> RoutingConfig::named(std::string_view name) const {
  // An empty name is refused, since it would otherwise find the boot configuration's nameless
  // route.
  for (int i = 0; i < static_cast<int>(routes.size()); ++i)
    if (!name.empty() && routes[i].name == name) return i;
  return std::nullopt;
}

const std::shared_ptr<const RoutingConfig>& initialRoutingConfig() {
  static const std::shared_ptr<const RoutingConfig> boot = [] {
    auto config = std::make_shared<RoutingConfig>();
    config->boot = true;
    config->routes.push_back({"/home", "", -1, -1, false});
    return std::shared_ptr<const RoutingConfig>(std::move(config));
  }();
  return boot;
}

std::shared_ptr<const RoutingConfig> buildRoutingConfig(bool mobile) {
  auto config = std::make_shared<RoutingConfig>();
  config->mobile = mobile;
  auto add = [&config](int parent, std::string_view path, std::string name, int branch = -1,
                       bool extra = false) {
    // The parent must already be in the list, because its full path is the prefix. The joined path
    // is a string of its own, so it stays valid when push_back moves the routes.
    const auto full = joinPaths(parent >= 0 ? config->routes[parent].path : "", path);
    config->routes.push_back({full, std::move(name), parent, branch, extra});
    return static_cast<int>(config->routes.size()) - 1;
  };
  const int home = add(-1, "/home", "home", 0);
  add(home, "/proxies", "proxies", 0);
  add(home, "/notifications", "notifications", 0);
  const int settings = add(-1, "/settings", "settings", 1);
  add(settings, "/about", "about", 1);
  add(-1, "/disclosure/vpn", "vpnDisclosure");
  add(-1, "/disclosure/data", "dataDisclosure");
  const int auth = add(-1, "/auth", "auth");
  add(auth, "login", "login");
  add(auth, "register", "register");
  add(auth, "verify-email", "verifyEmail", -1, true);
  add(-1, "/renew", "renew");
  add(-1, "/account/delete", "deleteAccount");
  return config;
}

}  // namespace vesk::ui
