#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QDateTime>

#include "core/connection/connection_failure.h"
#include "core/connection/connection_status.h"
#include "core/state/connection_repository.h"
#include "core/state/connection_view.h"
#include "logging/logger.h"
#include "profiles/model/profile_entity.h"
#include "providers/providers.h"

namespace vesk::core {

// The connection state the whole interface follows, and the actions that change it. The state
// comes from the core's statuses (through the connection repository); the actions only start,
// restart and stop the core. A failed action shows its failure, logs it and becomes the error
// state. Connects run one at a time; a connect asked for while one runs is dropped.
class ConnectionNotifier : public foundation::AsyncNotifier<ConnectionStatus>,
                           public std::enable_shared_from_this<ConnectionNotifier> {
 public:
  QCoro::Task<ConnectionStatus> build() override;

  // From connected: disconnects. From disconnected or an error: connects, unless the account
  // verdict blocks it. While connecting or disconnecting: only logs. While loading: nothing.
  QCoro::Task<void> toggleConnection();
  // Connects the active profile, through the busy guard.
  QCoro::Task<void> connectWithActiveProfile();
  // Connects when the state is a loaded disconnected status; nothing otherwise.
  QCoro::Task<void> reconnectIfDisconnected();
  QCoro::Task<void> disconnect();
  // Disconnects a connected or connecting tunnel, also while the state reloads; nothing
  // otherwise. A failed disconnect is handled as any other and then thrown as a
  // ConnectionFailureException, so the caller learns it.
  QCoro::Task<void> abortConnection();
  // While connected: disconnects without a profile, else restarts the core with `profile`.
  QCoro::Task<void> reconnectOnProfileChange(std::optional<profiles::ProfileEntity> profile);
  // For the hub failover: connects `profile` (onto the slot now chosen) without dialog or error
  // state; whether it worked.
  QCoro::Task<bool> connectOntoSlot(profiles::ProfileEntity profile);
  // Disconnects when the latest status is connected; whether it did.
  QCoro::Task<bool> disconnectIfConnected();

  // Whether the stored account verdict refuses a connect (logged when it does).
  bool accountBlocksConnect();
  // Records the tier the profile's header names as the tier the core runs on.
  QCoro::Task<void> applyHubTierHeader(profiles::ProfileEntity profile);
  // The tier check after a refresh of the active profile: while connected, reconnects when the
  // service serves another tier and a switch is due; logs a deferred switch.
  QCoro::Task<void> applyHubTierChange(profiles::ProfileEntity profile);
  // A user connect while on the standby slot for 15 minutes or more goes back to the primary.
  QCoro::Task<void> retryPrimaryOnUserConnect();

  bool busy() const { return busy_; }

 private:
  QCoro::Task<void> connectBody();
  QCoro::Task<ConnectionResult> disconnectWithResult();
  // Logs each status; a failure the core reports clears "started_by_user".
  void delivered(const ConnectionStatus& status);
  void onActiveProfile(std::optional<profiles::ProfileEntity> previous,
                       std::optional<profiles::ProfileEntity> next);
  // The app clock's time, as the stored local times are read.
  QDateTime clockNow();
  // The data status when the state is loaded data, else none.
  std::optional<ConnectionStatus> loadedStatus() const;
  QCoro::Task<void> connectFailed(ConnectionFailure failure);
  QCoro::Task<void> reconnectFailed(ConnectionFailure failure);
  void disconnectFailed(const ConnectionFailure& failure);
  // The failure dialog; completes when it is closed (at once without an interface).
  QCoro::Task<void> showFailure(ConnectionFailure failure);
  void setFailure(const ConnectionFailure& failure);
  void cue(ConnectionCue cue);
  QCoro::Task<void> setStartedByUser(bool value);

  foundation::Logger logger_ = foundation::loggerFor<ConnectionNotifier>();
  bool busy_ = false;
};

extern foundation::AsyncNotifierProvider<ConnectionNotifier> connectionNotifierProvider;

}  // namespace vesk::core
