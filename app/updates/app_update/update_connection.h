#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"

namespace vesk::updates {

// What the app update does with the VPN connection: ask whether it is up, take it down before the
// installer starts, and bring it up again after an install that did not start or after an update.
struct UpdateConnection {
  // Whether the connection's current value is the connected status.
  std::function<bool()> connected;
  // Waits for the connection state's value; whether it is the disconnected status.
  std::function<QCoro::Task<bool>()> settledDisconnected;
  // Disconnects a connected or connecting tunnel; nothing otherwise.
  std::function<QCoro::Task<void>()> abortConnection;
  // Connects the active profile when the current value is a loaded disconnected status.
  std::function<QCoro::Task<void>()> reconnectIfDisconnected;
};

extern foundation::Provider<UpdateConnection> updateConnectionProvider;

}  // namespace vesk::updates
