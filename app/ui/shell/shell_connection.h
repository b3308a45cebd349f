#pragma once

#include <cstdint>
#include <memory>

#include <qcoro/qcorotask.h>

#include "providers/providers.h"

namespace vesk::ui {

// The connection as the window and the tray show it.
enum class ShellConnectionStatus { disconnected, connecting, connected, disconnecting };

// The two connection actions the desktop shell starts: the tray's connection item and the quit
// sequence.
class ShellConnection {
 public:
  virtual ~ShellConnection() = default;
  // From connected it disconnects; from disconnected it connects (with the holder's own guards).
  virtual QCoro::Task<void> toggleConnection() = 0;
  // Disconnects when connected or connecting; completes when that is done. Failures reach the
  // caller.
  virtual QCoro::Task<void> abortConnection() = 0;
};

extern foundation::Provider<std::shared_ptr<ShellConnection>> shellConnectionProvider;
// The connection status; an error when the connection holder failed.
extern foundation::Provider<foundation::AsyncValue<ShellConnectionStatus>>
    shellConnectionStatusProvider;
// The core's traffic figures: bytes per second up and down, and bytes down in total.
struct TrafficFigures {
  std::uint64_t uplink = 0;
  std::uint64_t downlink = 0;
  std::uint64_t downlinkTotal = 0;
  bool operator==(const TrafficFigures&) const = default;
};
// The core's latest figures: zeros while not connected and after a failure of the statistics
// stream; loading (none) while the stream is being opened.
extern foundation::Provider<foundation::AsyncValue<TrafficFigures>> trafficFiguresProvider;

// The active location's latency in milliseconds (0 when not measured or not connected); an error
// when the active outbound failed for another reason than the core not running.
extern foundation::Provider<foundation::AsyncValue<int>> activeLatencyProvider;

}  // namespace vesk::ui
