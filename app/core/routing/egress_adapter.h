#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::core {

// The network adapter that carries the tunnel's own traffic, as the core reports it.
struct EgressAdapter {
  int index = 0;
  std::string alias;
  bool forwarding = false;
  bool forwarding6 = false;
  bool weakHostSend = false;

  bool operator==(const EgressAdapter&) const = default;
};

// An answer of the core that cannot be read as JSON, with the decoder's reason.
struct UnreadableEgressAnswer {
  std::string error;
};

// Reads the core's answer. None when it does not describe a checked adapter: no "checked": true,
// an "index" that is no whole number above 0, an "alias" that is no text or empty, a
// "forwarding" that is no boolean. "forwarding6" and "weak_host_send" are on only when true.
// Text that is not JSON, or nests deeper than the app reads, is unreadable.
std::expected<std::optional<EgressAdapter>, UnreadableEgressAnswer> parseEgressAdapter(
    std::string_view answer);

// egress adapter "Ethernet" (index 7): forwarding=on forwarding6=off weak-host-send=off
std::string egressAdapterText(const EgressAdapter& adapter);

// The command that turns forwarding off on the adapter, as the fix dialog shows it.
std::string forwardingOffCommand(const EgressAdapter& adapter);

}  // namespace vesk::core
