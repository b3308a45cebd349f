#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "channel.h"
#include "core_config.h"
#include "core_log.h"
#include "core_settings.h"
#include "descriptor_budget.h"
#include "ncommon.pb.h"
#include "ncore.pb.h"

namespace vesk::standin_core {

class CoreSession;

// The core's state machine over the session that runs while it is started. Thread-safe; every
// gRPC call lands here.
class CoreEngine {
 public:
  using StatusChannel = Channel<ncore::CoreInfoResponse>;
  using GroupsChannel = Channel<ncore::OutboundGroupList>;
  using StatsChannel = Channel<ncore::SystemInfo>;

  CoreEngine(CoreLog& log, DescriptorBudget budget);
  ~CoreEngine();
  CoreEngine(const CoreEngine&) = delete;
  CoreEngine& operator=(const CoreEngine&) = delete;

  ncore::CoreInfoResponse start(const ncore::StartRequest& request);
  ncore::CoreInfoResponse stop();
  ncore::CoreInfoResponse restart(const ncore::StartRequest& request);
  ncore::CoreInfoResponse changeSettings(const std::string& json);
  ncommon::Response urlTest(const std::string& groupTag);
  ncommon::Response selectOutbound(const std::string& groupTag, const std::string& outboundTag);
  ncore::ParseResponse parse(const ncore::ParseRequest& request) const;

  // The first item is the current state.
  std::shared_ptr<StatusChannel::Subscription> watchStatus();
  // Null while the core is not started; the first item is the current list, and the
  // subscription closes when the core stops.
  std::shared_ptr<GroupsChannel::Subscription> watchGroups(bool main);
  std::shared_ptr<StatsChannel::Subscription> watchStats();

  // Stops whatever runs and ends every subscription.
  void shutdown();

 private:
  ncore::CoreInfoResponse launch(CoreConfig config, const std::string& name);
  // Says whether the start asks for the memory limit.
  void logMemoryLimit(const ncore::StartRequest& request);
  // Moves the running session out (STOPPING is published) and stops it; the caller publishes
  // what comes next.
  void endSession();
  void setState(ncore::CoreState state, ncore::CoreMessageType type = ncore::EMPTY,
                const std::string& message = {});
  ncore::CoreInfoResponse current() const;

  CoreLog& log_;
  const DescriptorBudget budget_;
  std::mutex operation_;  // one start, stop or restart at a time
  mutable std::mutex mutex_;
  ncore::CoreState state_ = ncore::STOPPED;
  ncore::CoreMessageType lastType_ = ncore::EMPTY;
  std::string lastMessage_;
  CoreSettings settings_;
  std::unique_ptr<CoreSession> session_;
  // A reader that stays behind loses the oldest states first.
  StatusChannel status_{64};
};

}  // namespace vesk::standin_core
