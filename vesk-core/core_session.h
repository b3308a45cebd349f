#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "core_config.h"
#include "core_log.h"
#include "core_settings.h"
#include "descriptor_budget.h"
#include "http_proxy.h"
#include "latency_tester.h"
#include "ncore.pb.h"
#include "outbound_table.h"

namespace vesk::standin_core {

// What runs while the core is started: the outbound table, its latency tests, the local proxy,
// the group and statistics streams. Group streams carry state: results are published in batches,
// at most every 100 ms and at once when a test ends, and a subscriber holds only the newest list.
// Thread-safe.
class CoreSession {
 public:
  using GroupsChannel = Channel<ncore::OutboundGroupList>;
  using StatsChannel = Channel<ncore::SystemInfo>;

  CoreSession(CoreConfig config, std::string name, CoreSettings settings, DescriptorBudget budget,
              CoreLog& log);
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  // Opens the local proxy when the settings ask for one; the error says why it cannot listen.
  std::expected<void, std::string> openProxy();
  // Starts the streams' worker and the test of every proxy.
  void run();
  // Stops the tests, the proxy and the worker at once and ends every subscription.
  void stop();

  std::expected<void, std::string> urlTest(const std::string& groupTag);
  std::expected<void, std::string> select(const std::string& groupTag,
                                          const std::string& outboundTag);

  // The first item is the current list.
  std::shared_ptr<GroupsChannel::Subscription> watchGroups(bool main);
  std::shared_ptr<StatsChannel::Subscription> watchStats();

 private:
  using Clock = std::chrono::steady_clock;

  // Results handed over by the tester, waiting for the next batch.
  struct Inbox {
    std::vector<LatencyResult> results;
    Clock::time_point since;  // when the first of them came
    bool ended = false;       // a test ended
    bool woken = false;
  };

  void receive(std::vector<LatencyResult> results, bool ended);
  // The worker: batches of results, statistics once a second, the interval tests.
  void work(std::stop_token stop);
  // Guarded by mutex_:
  void publishGroups();
  ncore::SystemInfo stats() const;
  void tick();

  CoreLog& log_;
  const std::string configName_;
  const CoreSettings settings_;
  GroupsChannel groups_{1};
  GroupsChannel mainGroups_{1};
  StatsChannel stats_{1};
  HttpProxy proxy_;

  mutable std::mutex mutex_;  // guards the table and what follows it
  OutboundTable table_;
  std::shared_ptr<const ncore::OutboundGroupList> lastGroups_;
  std::shared_ptr<const ncore::OutboundGroupList> lastMain_;
  std::int64_t lastUplink_ = 0;
  std::int64_t lastDownlink_ = 0;
  std::int64_t uplinkRate_ = 0;
  std::int64_t downlinkRate_ = 0;
  Clock::time_point lastTest_ = Clock::now();

  std::mutex inboxMutex_;
  std::condition_variable_any inboxChanged_;
  Inbox inbox_;

  LatencyTester tester_;
  std::jthread worker_;
};

}  // namespace vesk::standin_core
