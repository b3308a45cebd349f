#include "proxy_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "socket_util.h"

namespace vesk::standin_core {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // tolower is undefined for negative values, which a plain char may hold.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Stops at the empty line that ends the head; a last piece without CRLF is not returned.
std::vector<std::string_view> lines(std::string_view head) {
  std::vector<std::string_view> out;
  while (!head.empty()) {
    const auto end = head.find("\r\n");
    if (end == 0 || end == std::string_view::npos) break;
    out.push_back(head.substr(0, end));
    head.remove_prefix(end + 2);
  }
  return out;
}

ProxyRefusal badRequest() { return {400, "Bad Request"}; }

// Hop-by-hop headers of the client's connection to the proxy; the origin gets its own.
bool dropped(std::string_view name) {
  static constexpr std::array names = {"proxy-connection", "proxy-authorization", "connection",
                                       "keep-alive"};
  return std::ranges::any_of(names, [&](const char* n) { return equalsIgnoreCase(name, n); });
}

}  // namespace

std::expected<ProxyRequest, ProxyRefusal> parseProxyRequest(std::string_view head) {
  const auto all = lines(head);
  if (all.empty()) return std::unexpected(badRequest());
  const std::string_view requestLine = all.front();
  const auto firstSpace = requestLine.find(' ');
  const auto lastSpace = requestLine.rfind(' ');
  // With a single space both searches find the same place, so "GET /" is refused for lacking a
  // version.
  if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
    return std::unexpected(badRequest());
  const std::string_view method = requestLine.substr(0, firstSpace);
  const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  const std::string_view version = requestLine.substr(lastSpace + 1);
  if (method.empty() || target.empty() || !version.starts_with("HTTP/1."))
    return std::unexpected(badRequest());

  ProxyRequest request;
  if (method == "CONNECT") {
    auto where = splitHostPort(std::string(target));
    if (!where) return std::unexpected(badRequest());
    request.tunnel = true;
    request.host = std::move(where->host);
    request.port = where->port;
    return request;
  }

  constexpr std::string_view scheme = "http://";
  if (target.size() < scheme.size() || !equalsIgnoreCase(target.substr(0, scheme.size()), scheme))
    return std::unexpected(target.find("://") != std::string_view::npos
                               ? ProxyRefusal{501, "Not Implemented"}
                               : badRequest());
  std::string_view rest = target.substr(scheme.size());
  const auto pathStart = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, pathStart);
  std::string path(pathStart == std::string_view::npos ? "/" : rest.substr(pathStart));
  if (path.front() == '?') path.insert(0, "/");
  // Drops user info, which thus reaches neither the host nor the Host line added below.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (authority.empty()) return std::unexpected(badRequest());
  // Colons inside brackets belong to an IPv6 address: "[::1]" has no port and becomes "[::1]:80",
  // while "[::1]:8080" is kept. The emptiness check above makes front() and back() valid.
  const bool hasPort =
      authority.back() != ']' && authority.find(':') != std::string_view::npos &&
      (authority.front() != '[' || authority.rfind("]:") != std::string_view::npos);
  auto where = splitHostPort(hasPort ? std::string(authority) : std::string(authority) + ":80");
  if (!where) return std::unexpected(badRequest());
  request.host = std::move(where->host);
  request.port = where->port;

  std::string forward;
  forward.append(method).append(" ").append(path).append(" ").append(version).append("\r\n");
  bool hasHost = false;
  // Starts after the request line. One line without a name and colon refuses the whole request.
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto colon = all[i].find(':');
    if (colon == std::string_view::npos || colon == 0) return std::unexpected(badRequest());
    const std::string_view name = trim(all[i].substr(0, colon));
    if (dropped(name)) continue;
    if (equalsIgnoreCase(name, "host")) hasHost = true;
    forward.append(all[i]).append("\r\n");
  }
  // A Host header sent by the client was copied as it stood; this covers its absence.
  if (!hasHost) forward.append("Host: ").append(authority).append("\r\n");
  // Takes the place of the client's dropped connection headers and asks the origin to close after
  // this one answer.
  forward.append("Connection: close\r\n\r\n");
  request.forwardHead = std::move(forward);
  return request;
}

// The length includes the added newline: "Bad Request" has 11 characters and is announced as 12.
std::string proxyAnswer(int status, std::string_view reason) {
  std::string body(reason);
  body += '\n';
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace vesk::standin_core
