#pragma once

#include <memory>
#include <stdexcept>

namespace vesk::core {

class CoreClient;

inline constexpr int kDefaultCorePort = 21978;

// A client slot was read before the first successful set-up filled it.
class CoreClientNotInitialized : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The core's gRPC port and the two client slots of one core service. Both slots are filled
// together, with one client, by every successful set-up.
class CoreClientHolder {
 public:
  explicit CoreClientHolder(int port = kDefaultCorePort) : port_(port) {}

  int port() const { return port_; }

  // Settings changes (first attempt), configuration checks and the foreground log stream.
  std::shared_ptr<CoreClient> foreground() const;
  // Start, stop, restart, the status stream and everything else.
  std::shared_ptr<CoreClient> background() const;

  bool hasBackgroundCore() const noexcept { return background_ != nullptr; }
  bool slotsShareClient() const noexcept {
    return foreground_ != nullptr && foreground_ == background_;
  }

  void setClient(std::shared_ptr<CoreClient> client);

 private:
  int port_;
  std::shared_ptr<CoreClient> foreground_;
  std::shared_ptr<CoreClient> background_;
};

}  // namespace vesk::core
