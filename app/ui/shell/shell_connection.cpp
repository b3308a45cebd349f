/*
 * Adapts the core's connection, statistics and active-outbound holders to the small types of the
 * shell. Actions go through one object that forwards to the connection holder; state comes back
 * through derived providers that watch a core holder and recompute when it changes. Each of these
 * tests for an error first, then for a missing value, then maps the data, so a failure wins over
 * an older value, while a reload that still has a value counts as data.
 */
#include "ui/shell/shell_connection.h"

#include <algorithm>

#include "async/error_text.h"
#include "core/connection/proxy_failure.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/state/connection_notifier.h"
#include "core/stats/stats_notifier.h"

namespace vesk::ui {
namespace {

// The tray's item and the quit sequence act on the connection state holder.
class HolderConnection : public ShellConnection {
 public:
  // Keeps only a reference, so the container must outlive this object.
  explicit HolderConnection(foundation::ProviderContainer& container) : container_(container) {}
  QCoro::Task<void> toggleConnection() override {
    co_await container_.notifier(core::connectionNotifierProvider)->toggleConnection();
  }
  QCoro::Task<void> abortConnection() override {
    // Nothing is caught here: co_await rethrows an exception of the holder, which passes it on to
    // whoever awaits this task.
    co_await container_.notifier(core::connectionNotifierProvider)->abortConnection();
  }

 private:
  foundation::ProviderContainer& container_;
};

ShellConnectionStatus shellStatusOf(const core::ConnectionStatus& status) {
  // One overload per alternative and no generic fallback: a new alternative in the core's variant
  // does not compile until it is mapped here.
  struct Map {
    ShellConnectionStatus operator()(const core::ConnectionDisconnected&) const {
      return ShellConnectionStatus::disconnected;
    }
    ShellConnectionStatus operator()(const core::ConnectionConnecting&) const {
      return ShellConnectionStatus::connecting;
    }
    ShellConnectionStatus operator()(const core::ConnectionConnected&) const {
      return ShellConnectionStatus::connected;
    }
    ShellConnectionStatus operator()(const core::ConnectionDisconnecting&) const {
      return ShellConnectionStatus::disconnecting;
    }
  };
  return std::visit(Map{}, status);
}

}  // namespace

foundation::Provider<std::shared_ptr<ShellConnection>> shellConnectionProvider(
    "shellConnectionProvider", [](foundation::Ref& ref) -> std::shared_ptr<ShellConnection> {
      return std::make_shared<HolderConnection>(ref.container());
    });

// While the holder reloads, the status it held before stays shown.
foundation::Provider<foundation::AsyncValue<ShellConnectionStatus>> shellConnectionStatusProvider(
    "shellConnectionStatusProvider", [](foundation::Ref& ref) {
      using Value = foundation::AsyncValue<ShellConnectionStatus>;
      const auto state = ref.watch(core::connectionNotifierProvider);
      if (state.hasError()) return Value::failure(state.error());
      if (!state.hasValue()) return Value::loading();
      return Value::data(shellStatusOf(*state.valueOrNone()));
    });

// Left with its last listener, so that the statistics keep only their own time after it.
foundation::Provider<foundation::AsyncValue<TrafficFigures>> trafficFiguresProvider(
    "trafficFiguresProvider",
    [](foundation::Ref& ref) {
      using Value = foundation::AsyncValue<TrafficFigures>;
      const auto stats = ref.watch(core::statsNotifierProvider);
      if (stats.hasError()) return Value::failure(stats.error());
      if (!stats.hasValue()) return Value::loading();
      const auto& info = *stats.valueOrNone();
      // The core's counters are signed. A negative one becomes 0, since the cast alone would turn
      // -1 into 18446744073709551615.
      auto bytes = [](std::int64_t value) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
      };
      return Value::data(TrafficFigures{.uplink = bytes(info.uplink()),
                                        .downlink = bytes(info.downlink()),
                                        .downlinkTotal = bytes(info.downlinktotal())});
    },
    foundation::Lifetime::autoDispose);

// Not connected is no failure here: the latency is then 0.
foundation::Provider<foundation::AsyncValue<int>> activeLatencyProvider(
    "activeLatencyProvider", [](foundation::Ref& ref) {
      using Value = foundation::AsyncValue<int>;
      const auto state = ref.watch(core::activeProxyNotifierProvider);
      if (state.hasError()) {
        // An error of another type gives null here and, like the other proxy failures, is passed
        // on as an error below.
        const auto* failure = foundation::exceptionAs<core::ProxyFailureException>(state.error());
        if (failure && std::holds_alternative<core::ProxyServiceNotRunning>(failure->failure()))
          return Value::data(0);
        return Value::failure(state.error());
      }
      if (!state.hasValue()) return Value::loading();
      return Value::data(state.valueOrNone()->urltestdelay());
    });

}  // namespace vesk::ui
