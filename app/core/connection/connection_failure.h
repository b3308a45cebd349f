/*
 * Describes a failed connection as a variant of five record structs, plus an exception that
 * carries one. The structs share one record name and differ by variant name; each lists its
 * members in a field table and compares by value. connectionFailureFromCoreStatus produces four of
 * them from a stopped core's alert, all but ConnectionInvalidConfigOption.
 * ConnectionFailureException keeps the typed failure beside its text.
 */
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/config/config_option_failure.h"
#include "core/service/core_status.h"
#include "records/record.h"

namespace vesk::core {

// The fallback for alerts without an alternative of their own. Built from a core status, it has
// the alert name and message in `error` and leaves `stackTrace` empty.
struct ConnectionUnexpected {
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;

  bool operator==(const ConnectionUnexpected&) const = default;
  static constexpr std::string_view kRecordName = "ConnectionFailure";
  static constexpr std::string_view kVariantName = "unexpected";
  // Pairs a text name with each member. A new member joins the defaulted comparison by itself, but
  // has to be added to this tuple by hand.
  static constexpr auto kFields =
      std::tuple{foundation::field("error", &ConnectionUnexpected::error),
                 foundation::field("stackTrace", &ConnectionUnexpected::stackTrace)};
};

// Stands for the requestVPNPermission alert; `message` is the core's own and may be absent.
struct ConnectionMissingVpnPermission {
  std::optional<std::string> message;

  bool operator==(const ConnectionMissingVpnPermission&) const = default;
  static constexpr std::string_view kRecordName = "ConnectionFailure";
  static constexpr std::string_view kVariantName = "missingVpnPermission";
  static constexpr auto kFields =
      std::tuple{foundation::field("message", &ConnectionMissingVpnPermission::message)};
};

struct ConnectionMissingNotificationPermission {
  std::optional<std::string> message;

  bool operator==(const ConnectionMissingNotificationPermission&) const = default;
  static constexpr std::string_view kRecordName = "ConnectionFailure";
  static constexpr std::string_view kVariantName = "missingNotificationPermission";
  static constexpr auto kFields =
      std::tuple{foundation::field("message", &ConnectionMissingNotificationPermission::message)};
};

// No core alert maps to this alternative. Its two members are independent optionals, so a reader
// has to test each one before using it.
struct ConnectionInvalidConfigOption {
  std::optional<std::string> message;
  std::optional<ConfigOptionFailure> configOptionFailure;

  bool operator==(const ConnectionInvalidConfigOption&) const = default;
  static constexpr std::string_view kRecordName = "ConnectionFailure";
  static constexpr std::string_view kVariantName = "invalidConfigOption";
  static constexpr auto kFields =
      std::tuple{foundation::field("message", &ConnectionInvalidConfigOption::message),
                 foundation::field("configOptionFailure",
                                   &ConnectionInvalidConfigOption::configOptionFailure)};
};

// Stands for the core's emptyConfiguration alert.
struct ConnectionInvalidConfig {
  std::optional<std::string> message;

  bool operator==(const ConnectionInvalidConfig&) const = default;
  static constexpr std::string_view kRecordName = "ConnectionFailure";
  static constexpr std::string_view kVariantName = "invalidConfig";
  static constexpr auto kFields =
      std::tuple{foundation::field("message", &ConnectionInvalidConfig::message)};
};

// Why a connect, disconnect or reconnect did not succeed.
using ConnectionFailure = std::variant<ConnectionUnexpected, ConnectionMissingVpnPermission,
                                       ConnectionMissingNotificationPermission,
                                       ConnectionInvalidConfigOption, ConnectionInvalidConfig>;

// The failure a core status stands for: only a stopped status with an alert has one.
std::optional<ConnectionFailure> connectionFailureFromCoreStatus(const CoreStatus& status);

// A ConnectionFailure where an error must be carried (the connection state's error); its text is
// the failure's text form.
class ConnectionFailureException : public std::runtime_error {
 public:
  // The failure is taken by value: its text goes to the base class first, and only then is it
  // moved into the member.
  explicit ConnectionFailureException(ConnectionFailure failure);
  const ConnectionFailure& failure() const { return failure_; }

 private:
  // Kept typed, so a handler can visit the alternatives instead of parsing what().
  ConnectionFailure failure_;
};

}  // namespace vesk::core
