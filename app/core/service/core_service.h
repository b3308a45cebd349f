#pragma once

#include <exception>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "async/stream_follower.h"
#include "async/unit.h"
#include "async/wait_list.h"
#include "core/config/tunnel_config_option.h"
#include "core/connection/connection_failure.h"
#include "core/grpc/core_client_holder.h"
#include "core/service/behavior_subject.h"
#include "core/service/core_status.h"
#include "logging/logger.h"
#include "ncore.pb.h"
#include "providers/providers_fwd.h"
#include "records/enum_names.h"

namespace vesk::core {

class CoreClient;

// Success, or the failure text of a set-up, stop, restart or settings change.
using CoreResult = std::expected<foundation::Unit, std::string>;
// Success, or why a start did not happen.
using StartResult = std::expected<foundation::Unit, ConnectionFailure>;

VESK_ENUM(CoreStreamErrorLevel, debug, warning, error)

// How loudly the failure of the core stream `name` is logged.
CoreStreamErrorLevel streamErrorLevel(const std::string& name, const std::exception_ptr& error);

// The member name of a core message type ("START_SERVICE"); the number when it has none.
std::string coreMessageTypeName(int type);

// The status a core message stands for. Throws for a state outside 0 to 3.
CoreStatus mapCoreInfo(const ncore::CoreInfoResponse& info);

// The set-up's failure when the core's port is held by a program this process did not set up.
inline constexpr const char* kForeignPortHolder = "another program holds the core's port";

// True for a gRPC error with code 14 and for any error that is not a gRPC error.
bool isCoreUnreachable(const std::exception_ptr& error);

// The core did not answer a settings change, before or after one restart of the local core.
class ForegroundCoreUnreachable : public std::runtime_error {
 public:
  // `heal`: the failure text of the restart, none when the restart succeeded.
  ForegroundCoreUnreachable(std::exception_ptr reason, std::optional<std::string> heal);

  const std::exception_ptr& reason() const { return reason_; }
  const std::optional<std::string>& heal() const { return heal_; }

 private:
  std::exception_ptr reason_;
  std::optional<std::string> heal_;
};

// "core did not start: <heal>" when the restart failed, else `text`.
std::string describeUnreachable(const ForegroundCoreUnreachable& error, const std::string& text);

// The app's one object over the native core: it sets the core up on its loopback port, holds the
// gRPC clients, starts, stops and restarts the core, follows its status and log streams and
// applies the VPN options. Everything runs on the UI thread.
class CoreService : public std::enable_shared_from_this<CoreService> {
 public:
  // A service whose container is `ref`'s; it lets go of the container when the provider goes.
  static std::shared_ptr<CoreService> create(foundation::Ref& ref, int port = kDefaultCorePort);

  CoreService(foundation::ProviderContainer& container, int port);
  ~CoreService();
  CoreService(const CoreService&) = delete;
  CoreService& operator=(const CoreService&) = delete;

  CoreClientHolder& clientHolder() { return clientHolder_; }
  const CoreStatus& status() const { return status_; }

  // ---- set-up ----
  // Makes sure a core listens, makes the clients and opens the log and status streams.
  // Concurrent callers share one run; a call after a run has ended starts a new one.
  QCoro::Task<CoreResult> setupCore();

  // ---- start, stop, restart and status ----
  QCoro::Task<StartResult> startCoreTask(std::string configContent, std::string configName,
                                         bool disableMemoryLimit);
  QCoro::Task<CoreResult> stopCore();
  QCoro::Task<CoreResult> restartCore(std::string configContent, std::string configName,
                                      bool disableMemoryLimit);
  // Opens (or reopens) the status stream "bgStatusListener" on `client`.
  void listenCoreStatus(std::shared_ptr<CoreClient> client);
  // Reopens the status stream, then the latest published status and every later one.
  foundation::Stream<CoreStatus> watchStatus();
  // The published statuses, without touching the status stream.
  foundation::Stream<CoreStatus> statusUpdates() const { return statusSubject_.stream(); }
  // Sets the status and publishes it.
  void publishStatus(CoreStatus status);
  // Grows the restart signal by one; its previous value.
  int bumpRestartSignal();

  // ---- named streams and the core log ----
  // Opens `openStream()` under `name`, replacing a stream of that name. The first error is
  // logged by its level, handed to `onError` and ends the stream.
  void listenNamed(const std::string& name,
                   const std::function<foundation::Stream<foundation::Unit>()>& openStream,
                   std::function<void(std::exception_ptr)> onError = {});
  // Follows `stream` under `name` as listenNamed does, with `follower`'s handlers.
  template <class T>
  void followNamed(const std::string& name, const foundation::Stream<T>& stream,
                   foundation::StreamFollower<CoreService, T> follower);
  // Cancels every stream whose name begins with `name`.
  void cancelNamed(const std::string& name);
  bool hasNamedStream(const std::string& name) const { return subscriptions_.contains(name); }
  // Opens the core log stream `prefix` + "LogListener" on `client`.
  void listenCoreLogs(const std::string& prefix, std::shared_ptr<CoreClient> client);
  // Opens "fgLogListener" again when it ended since the last set-up.
  void reopenCoreLogStream();
  // The last 300 core log messages, oldest first.
  const std::vector<ncore::LogMessage>& logBuffer() const { return logBuffer_; }
  foundation::Stream<std::vector<ncore::LogMessage>> watchLogs() const {
    return logsSubject_.stream();
  }

  // ---- outbounds and statistics ----
  // A latency test of the group `groupTag` ("" for the live group); its results come with the
  // group streams. Throws (after its Error line) when the call fails.
  QCoro::Task<CoreResult> urlTestTask(std::string groupTag);
  // Selects `outboundTag` in `groupTag`, within 1 second. Throws (after its Error line) when the
  // call fails or misses its deadline.
  QCoro::Task<CoreResult> selectOutboundTask(std::string groupTag, std::string outboundTag);
  // The live group with the outbound in use, as lists of groups: first the groups last seen, then
  // each list the core sends. Ends at once before any set-up.
  foundation::Stream<std::vector<ncore::OutboundGroup>> watchActiveGroups();
  // The first group the core reports (the live group), none for an empty list. Ends at once
  // before any set-up.
  foundation::Stream<std::optional<ncore::OutboundGroup>> watchGroupFromCore();
  // The core's statistics. Throws (after its Error line) before any set-up.
  foundation::Stream<ncore::SystemInfo> watchStats();
  // The groups of the last list watchActiveGroups delivered.
  const std::vector<ncore::OutboundGroup>& groups() const { return groups_; }

  // ---- applying the VPN options ----
  QCoro::Task<CoreResult> changeOptionsTask(TunnelConfigOption options);
  // Runs `operation`; when it fails as unreachable, sets the local core up again and runs it
  // once more. Throws ForegroundCoreUnreachable when the second attempt is unreachable too.
  template <class T>
  QCoro::Task<T> retryAfterCoreRestart(
      std::function<QCoro::Task<T>()> operation,
      std::function<bool(const std::exception_ptr&)> isUnreachable = isCoreUnreachable);
  // Sets the core up again after `error`; none when that worked, else its failure text.
  QCoro::Task<std::optional<std::string>> restartLocalCore(std::exception_ptr error);

 private:
  struct SetupRun {
    bool done = false;
    CoreResult result;
    foundation::WaitList waiters;
  };
  struct NamedStream {
    foundation::Subscription subscription;
    bool ended = false;
  };
  // Cancels what runs under `name` and holds its place while a new stream is opened.
  std::shared_ptr<NamedStream> openNamed(const std::string& name);
  // Keeps `subscription` under `name`, unless the stream ended while it was opened.
  void holdNamed(const std::string& name, const std::shared_ptr<NamedStream>& entry,
                 foundation::Subscription subscription);
  // The stream of `entry` ended; an error also cancels it.
  void endNamed(const std::string& name, const std::weak_ptr<NamedStream>& entry, bool cancel);

  QCoro::Task<CoreResult> coreSetupRun();
  QCoro::Task<void> driveSetupRun(std::shared_ptr<SetupRun> run);
  // "" once a core listens on the holder's port and the clients are in place, else the text
  // that `setup` returned.
  QCoro::Task<std::string> startCoreHost();
  QCoro::Task<StartResult> startCoreSteps(std::string configContent, std::string configName,
                                          bool disableMemoryLimit);
  void applyCoreInfo(const ncore::CoreInfoResponse& info);
  // The status stream's message, normal end, failure (the core is gone) and cancellation.
  void statusMessage(const ncore::CoreInfoResponse& info);
  void statusCompleted();
  void statusFailed(std::exception_ptr error);
  void statusCancelled();
  void forgetStarted();
  void keepCoreLog(const ncore::LogMessage& message);
  void logStreamError(const std::string& name, const std::exception_ptr& error) const;
  void detach() { container_ = nullptr; }

  foundation::ProviderContainer* container_;
  foundation::Logger logger_;
  CoreClientHolder clientHolder_;
  CoreStatus status_ = CoreStopped{};
  BehaviorSubject<CoreStatus> statusSubject_;
  BehaviorSubject<std::vector<ncore::LogMessage>> logsSubject_;
  std::map<std::string, std::shared_ptr<NamedStream>> subscriptions_;
  std::shared_ptr<SetupRun> setupOnce_;
  bool startUnderWay_ = false;
  std::vector<ncore::LogMessage> logBuffer_;
  std::vector<ncore::OutboundGroup> groups_;
};

extern foundation::Provider<std::shared_ptr<CoreService>> veskCoreServiceProvider;
// The core status as the service publishes it.
extern foundation::StreamProvider<CoreStatus> coreStatusProvider;

template <class T>
void CoreService::followNamed(const std::string& name, const foundation::Stream<T>& stream,
                              foundation::StreamFollower<CoreService, T> follower) {
  auto entry = openNamed(name);
  std::weak_ptr<NamedStream> weakEntry = entry;
  follower.onError = [name, weakEntry, next = std::move(follower.onError)](
                         CoreService& self, std::exception_ptr error) {
    self.logStreamError(name, error);
    if (next) next(self, error);
    self.endNamed(name, weakEntry, true);
  };
  follower.onDone = [name, weakEntry, next = std::move(follower.onDone)](CoreService& self) {
    if (next) next(self);
    self.endNamed(name, weakEntry, false);
  };
  holdNamed(name, entry, foundation::followStream(weak_from_this(), stream, std::move(follower)));
}

template <class T>
QCoro::Task<T> CoreService::retryAfterCoreRestart(
    std::function<QCoro::Task<T>()> operation,
    std::function<bool(const std::exception_ptr&)> isUnreachable) {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    T value = co_await operation();
    co_return value;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!isUnreachable(failure)) std::rethrow_exception(failure);
  auto heal = co_await restartLocalCore(failure);
  try {
    T value = co_await operation();
    co_return value;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!isUnreachable(failure)) std::rethrow_exception(failure);
  throw ForegroundCoreUnreachable(failure, std::move(heal));
}

}  // namespace vesk::core
