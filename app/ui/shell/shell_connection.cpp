#include "ui/shell/shell_connection.h"

#include "logging/logger.h"

namespace vesk::ui {
namespace {

// Until the connection holder is wired in, the shell sees a connection that stays down.
class DetachedConnection : public ShellConnection {
 public:
  QCoro::Task<void> toggleConnection() override {
    foundation::namedLogger("ShellConnection").warning("no connection holder, not toggling");
    co_return;
  }
  QCoro::Task<void> abortConnection() override { co_return; }
};

}  // namespace

foundation::Provider<std::shared_ptr<ShellConnection>> shellConnectionProvider(
    "shellConnectionProvider", [](foundation::Ref&) -> std::shared_ptr<ShellConnection> {
      return std::make_shared<DetachedConnection>();
    });

foundation::Provider<foundation::AsyncValue<ShellConnectionStatus>> shellConnectionStatusProvider(
    "shellConnectionStatusProvider", [](foundation::Ref&) {
      return foundation::AsyncValue<ShellConnectionStatus>::data(
          ShellConnectionStatus::disconnected);
    });

foundation::Provider<foundation::AsyncValue<TrafficFigures>> trafficFiguresProvider(
    "trafficFiguresProvider",
    [](foundation::Ref&) { return foundation::AsyncValue<TrafficFigures>::loading(); });

foundation::Provider<foundation::AsyncValue<int>> activeLatencyProvider(
    "activeLatencyProvider", [](foundation::Ref&) { return foundation::AsyncValue<int>::data(0); });

}  // namespace vesk::ui
