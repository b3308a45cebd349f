#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vesk::standin_core {

// What a client asked the local proxy for: a tunnel (CONNECT) or one plain HTTP request to
// forward, rewritten to the origin form.
struct ProxyRequest {
  bool tunnel = false;
  std::string host;
  std::uint16_t port = 0;
  std::string forwardHead;  // plain requests: the head to send to the origin server
};

struct ProxyRefusal {
  int status;  // HTTP status to answer the client with
  std::string reason;
};

// Reads a request head (up to and including the empty line).
std::expected<ProxyRequest, ProxyRefusal> parseProxyRequest(std::string_view head);

// A complete short answer with `status` that closes the connection.
std::string proxyAnswer(int status, std::string_view reason);

}  // namespace vesk::standin_core
