/*
 * Translates core statuses into connection statuses, and connection statuses into log labels. Both
 * visit a variant with a local struct that has one overload per alternative, so an alternative
 * added without an overload stops the build.
 */
#include "core/connection/connection_status.h"

namespace vesk::core {

std::string connectionStatusLogLabel(const ConnectionStatus& status) {
  struct Label {
    std::string operator()(const ConnectionDisconnected& disconnected) const {
      if (!disconnected.connectionFailure) return "DISCONNECTED";
      return "CONNECTION FAILURE: " + foundation::textOf(*disconnected.connectionFailure);
    }
    std::string operator()(const ConnectionConnecting&) const { return "CONNECTING"; }
    std::string operator()(const ConnectionConnected&) const { return "CONNECTED"; }
    std::string operator()(const ConnectionDisconnecting&) const { return "DISCONNECTING"; }
  };
  return std::visit(Label{}, status);
}

ConnectionStatus connectionStatusOf(const CoreStatus& status) {
  struct Map {
    ConnectionStatus operator()(const CoreStopped&) const {
      // The whole variant is passed on, not the CoreStopped part, because
      // connectionFailureFromCoreStatus does its own check for a stopped status.
      return ConnectionDisconnected{connectionFailureFromCoreStatus(status)};
    }
    ConnectionStatus operator()(const CoreStarting&) const { return ConnectionConnecting{}; }
    ConnectionStatus operator()(const CoreStarted&) const { return ConnectionConnected{}; }
    ConnectionStatus operator()(const CoreStopping&) const { return ConnectionDisconnecting{}; }
    // Refers to the caller's argument, which outlives this visitor.
    const CoreStatus& status;
  };
  return std::visit(Map{status}, status);
}

}  // namespace vesk::core
