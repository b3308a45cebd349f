/*
 * Models the connection as one of four states, of which only the disconnected one carries data.
 * connectionStatusOf derives the state from the core's status, and the two inline predicates test
 * for the settled states.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/connection/connection_failure.h"
#include "core/service/core_status.h"
#include "records/record.h"

namespace vesk::core {

struct ConnectionDisconnected {
  // Empty for a stop without an alert. It takes part in the comparison, so a plain disconnect and
  // a failed one are unequal statuses.
  std::optional<ConnectionFailure> connectionFailure;

  bool operator==(const ConnectionDisconnected&) const = default;
  static constexpr std::string_view kRecordName = "ConnectionStatus";
  static constexpr std::string_view kVariantName = "disconnected";
  static constexpr auto kFields = std::tuple{
      foundation::field("connectionFailure", &ConnectionDisconnected::connectionFailure)};
};

// Makes a state without members: two values of the same type are equal, so statuses holding it
// differ only by alternative. The empty field table gives it the same shape as the records that do
// have fields.
#define VESK_CONNECTION_STATUS_VARIANT(Type, variant)                   \
  struct Type {                                                         \
    bool operator==(const Type&) const = default;                       \
    static constexpr std::string_view kRecordName = "ConnectionStatus"; \
    static constexpr std::string_view kVariantName = variant;           \
    static constexpr auto kFields = std::tuple{};                       \
  };
VESK_CONNECTION_STATUS_VARIANT(ConnectionConnecting, "connecting")
VESK_CONNECTION_STATUS_VARIANT(ConnectionConnected, "connected")
VESK_CONNECTION_STATUS_VARIANT(ConnectionDisconnecting, "disconnecting")
#undef VESK_CONNECTION_STATUS_VARIANT

// The connection as the whole interface follows it.
using ConnectionStatus = std::variant<ConnectionDisconnected, ConnectionConnecting,
                                      ConnectionConnected, ConnectionDisconnecting>;

// "DISCONNECTED", "CONNECTION FAILURE: <failure>", "CONNECTING", "CONNECTED" or "DISCONNECTING".
std::string connectionStatusLogLabel(const ConnectionStatus& status);

// The connection status a core status stands for; a stopped core carries its failure.
ConnectionStatus connectionStatusOf(const CoreStatus& status);

// False while connecting or disconnecting as well, so a negated result does not mean disconnected.
inline bool isConnected(const ConnectionStatus& status) {
  return std::holds_alternative<ConnectionConnected>(status);
}
// True with or without a failure; look at connectionFailure to tell the two apart.
inline bool isDisconnected(const ConnectionStatus& status) {
  return std::holds_alternative<ConnectionDisconnected>(status);
}

}  // namespace vesk::core
