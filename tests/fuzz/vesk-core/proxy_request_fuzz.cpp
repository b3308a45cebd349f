// A request head that a local client sends the core's proxy, and a host:port text in it.
#include <cstdint>
#include <string>
#include <string_view>

#include "proxy_request.h"
#include "socket_util.h"

using namespace vesk::standin_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const auto request = parseProxyRequest(head);
  if (request) {
    if (request->host.empty() || request->port == 0) __builtin_trap();
    if (!request->tunnel && !request->forwardHead.ends_with("\r\n\r\n")) __builtin_trap();
  } else if (request.error().status != 400 && request.error().status != 501) {
    __builtin_trap();
  }
  const auto where = splitHostPort(std::string(head));
  if (where && (where->host.empty() || where->port == 0)) __builtin_trap();
  return 0;
}
