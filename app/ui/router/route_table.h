#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ui {

// The shell's two branches, in their index order.
enum class ShellBranch { home = 0, settings = 1 };
inline constexpr int kBranchCount = 2;
inline constexpr int kRedirectLimit = 5;

// One route of a routing configuration. Names are what QML pages and navigation use.
struct RouteSpec {
  std::string path;  // the full path, for example "/home/proxies"
  std::string name;  // empty for the boot configuration's one route
  int parent = -1;   // index of the parent route, -1 for a top-level route
  int branch = -1;   // the shell branch it belongs to, -1 outside the shell
  bool takesExtra = false;
};

// A routing configuration: the routes (parents before their children) and whether it is the
// one-route boot configuration used until the window's breakpoint is known.
struct RoutingConfig {
  std::vector<RouteSpec> routes;
  bool boot = false;
  bool mobile = false;

  // The chain of route indexes from the top-level route down to the one matching `path`;
  // empty when nothing matches.
  std::vector<int> match(std::string_view path) const;
  // The index of the route named `name`, if any.
  std::optional<int> named(std::string_view name) const;
};

// "/" followed by the non-empty segments of both paths: "/home" and "/proxies" give
// "/home/proxies", "/auth" and "login" give "/auth/login".
std::string joinPaths(std::string_view parent, std::string_view child);

// The boot configuration: one shared instance for the whole run (compared by identity).
const std::shared_ptr<const RoutingConfig>& initialRoutingConfig();
// The full route tree; `mobile` is handed to the home shell.
std::shared_ptr<const RoutingConfig> buildRoutingConfig(bool mobile);

// The path part of a location ("/auth/verify-email?x" gives "/auth/verify-email").
std::string_view pathOf(std::string_view location);

}  // namespace vesk::ui
