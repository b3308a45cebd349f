/*
 * Turns a semicolon-separated proxy rule into an ordered list of routes, where an empty host
 * stands for a direct connection.
 */
#include "http/proxy_rule.h"

#include <charconv>
#include <optional>

namespace vesk::foundation {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<ProxyRoute> parseEntry(std::string_view entry) {
  entry = trimmed(entry);
  if (entry == "DIRECT") return ProxyRoute{};
  constexpr std::string_view kProxy = "PROXY ";
  if (!entry.starts_with(kProxy)) return std::nullopt;
  const auto address = trimmed(entry.substr(kProxy.size()));
  // The last colon splits off the port, so the colons of an IPv6 address stay in the host:
  // "[::1]:8080" gives host "::1" and port 8080.
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  int port = 0;
  const auto portText = address.substr(colon + 1);
  const auto [end, error] =
      std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The whole port text must be a number from 1 to 65535, so "80x" or an empty port drops the
  // entry.
  if (error != std::errc{} || end != portText.data() + portText.size() || port <= 0 || port > 65535)
    return std::nullopt;
  auto host = address.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return ProxyRoute{std::string(host), port};
}

}  // namespace

std::vector<ProxyRoute> parseProxyRule(std::string_view rule) {
  std::vector<ProxyRoute> routes;
  while (!rule.empty()) {
    const auto end = rule.find(';');
    if (auto route = parseEntry(rule.substr(0, end))) routes.push_back(*route);
    if (end == std::string_view::npos) break;
    rule.remove_prefix(end + 1);
  }
  // Callers can count on at least one route, even for an empty rule.
  if (routes.empty()) routes.push_back(ProxyRoute{});
  return routes;
}

}  // namespace vesk::foundation
