/*
 * Turns a stopped core's alert into the matching connection failure, and builds the exception that
 * carries such a failure.
 */
#include "core/connection/connection_failure.h"

namespace vesk::core {

std::optional<ConnectionFailure> connectionFailureFromCoreStatus(const CoreStatus& status) {
  const auto* stopped = std::get_if<CoreStopped>(&status);
  // A stop without an alert gives no failure, so its message is dropped here.
  if (stopped == nullptr || !stopped->alert) return std::nullopt;
  switch (*stopped->alert) {
    case CoreAlert::emptyConfiguration:
      return ConnectionInvalidConfig{stopped->message};
    case CoreAlert::requestNotificationPermission:
      return ConnectionMissingNotificationPermission{stopped->message};
    case CoreAlert::requestVPNPermission:
      return ConnectionMissingVpnPermission{stopped->message};
    default:
      // The alert's name leads the text, and a missing message reads as "<alert name> - null".
      return ConnectionUnexpected{
          foundation::enumName(*stopped->alert) + " - " + stopped->message.value_or("null"),
          std::nullopt};
  }
}

ConnectionFailureException::ConnectionFailureException(ConnectionFailure failure)
    : std::runtime_error(foundation::textOf(failure)), failure_(std::move(failure)) {}

}  // namespace vesk::core
