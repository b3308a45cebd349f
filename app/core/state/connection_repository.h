#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "async/unit.h"
#include "core/config/tunnel_config_option.h"
#include "core/connection/connection_failure.h"
#include "core/connection/connection_status.h"
#include "logging/logger.h"
#include "profiles/model/profile_entity.h"
#include "providers/providers_fwd.h"

namespace vesk::core {

class CoreService;

// Success, or why a connect, reconnect or disconnect did not happen.
using ConnectionResult = std::expected<foundation::Unit, ConnectionFailure>;

// Turns a request to connect a profile into calls on the core service: the core's set-up, the
// options with the profile's override, the sealed configuration of the active slot and the start
// (through the core start guard). Also stops and restarts the core and follows its status as
// connection statuses. It keeps no connection state beyond its set-up flag and the options the
// core last accepted.
class ConnectionRepository : public std::enable_shared_from_this<ConnectionRepository> {
 public:
  // A repository whose container is `ref`'s; it lets go of the container when the provider goes.
  static std::shared_ptr<ConnectionRepository> create(foundation::Ref& ref,
                                                      std::shared_ptr<CoreService> core);

  ConnectionRepository(foundation::ProviderContainer& container, std::shared_ptr<CoreService> core);

  // Set-up when needed, options, configuration, start.
  QCoro::Task<ConnectionResult> connect(profiles::ProfileEntity profile, bool disableMemoryLimit);
  // Options, configuration, restart.
  QCoro::Task<ConnectionResult> reconnect(profiles::ProfileEntity profile, bool disableMemoryLimit);
  QCoro::Task<ConnectionResult> disconnect();

  // The core's statuses as connection statuses, without repeats and without a disconnecting
  // straight after a disconnected.
  foundation::Stream<ConnectionStatus> watchConnectionStatus();

  // The options the core last accepted; none before the first.
  const std::optional<TunnelConfigOption>& lastAppliedOptions() const {
    return lastAppliedOptions_;
  }
  bool isSetUp() const { return isSetUp_; }

 private:
  enum class StartKind { start, restart };

  QCoro::Task<ConnectionResult> setUpStep();
  QCoro::Task<ConnectionResult> optionsStep(const profiles::ProfileEntity& profile);
  QCoro::Task<std::expected<std::string, ConnectionFailure>> configurationStep(
      const profiles::ProfileEntity& profile);
  // The options, the configuration, then the core started or restarted through the start guard.
  QCoro::Task<ConnectionResult> startStep(profiles::ProfileEntity profile, bool disableMemoryLimit,
                                          StartKind kind);
  foundation::ProviderContainer& container() const;
  void detach() { container_ = nullptr; }

  foundation::ProviderContainer* container_;
  std::shared_ptr<CoreService> core_;
  foundation::Logger logger_;
  bool isSetUp_ = false;
  std::optional<TunnelConfigOption> lastAppliedOptions_;
};

extern foundation::Provider<std::shared_ptr<ConnectionRepository>> connectionRepositoryProvider;

}  // namespace vesk::core
