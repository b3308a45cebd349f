/*
 * Keeps a started core's group lists and statistics up to date and hands them to subscribers.
 * Latency results come from the tester's thread into an inbox under inboxMutex_; the worker takes
 * them out in batches, records them in the table under mutex_ and publishes new lists. The same
 * worker samples traffic about once a second and starts the interval tests. The code here does not
 * hold the two mutexes together, so a long publish does not block the tester's handover.
 */
#include "core_session.h"

#include "process_stats.h"

namespace vesk::standin_core {
namespace {

constexpr auto kTestTimeout = std::chrono::seconds(5);
constexpr auto kTickInterval = std::chrono::seconds(1);
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

}  // namespace

CoreSession::CoreSession(CoreConfig config, std::string name, CoreSettings settings,
                         DescriptorBudget budget, CoreLog& log)
    : log_(log),
      configName_(std::move(name)),
      settings_(std::move(settings)),
      proxy_(budget.proxyClients),
      table_(std::move(config)),
      tester_(budget.connects, kTestTimeout,
              [this](std::vector<LatencyResult> results, bool ended) {
                // Called on the tester's thread, possibly before this constructor has returned, so
                // it touches nothing but the inbox, which is declared before tester_.
                receive(std::move(results), ended);
              }) {
  // Filled here so that a subscriber who comes before the first publish still gets a list.
  lastGroups_ = std::make_shared<const ncore::OutboundGroupList>(table_.groups());
  lastMain_ = std::make_shared<const ncore::OutboundGroupList>(table_.mainGroups());
}

CoreSession::~CoreSession() { stop(); }

std::expected<void, std::string> CoreSession::openProxy() {
  // Port 0 counts as success without a listener; otherwise only loopback is bound, so other
  // machines cannot connect.
  if (settings_.mixedPort <= 0) return {};
  return proxy_.listen("127.0.0.1", static_cast<std::uint16_t>(settings_.mixedPort));
}

void CoreSession::run() {
  worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
  std::lock_guard lock(mutex_);
  tester_.test(table_.allTargets());
}

void CoreSession::stop() {
  // The sources end before the channels close, so the worker cannot publish to a closed channel.
  // No lock is held, because the worker may need mutex_ to finish before its join. A second call,
  // as from the destructor, finds the worker no longer joinable.
  proxy_.stop();
  tester_.stop();
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  groups_.close();
  mainGroups_.close();
  stats_.close();
}

std::expected<void, std::string> CoreSession::urlTest(const std::string& groupTag) {
  std::lock_guard lock(mutex_);
  auto targets = table_.testTargets(groupTag);
  if (!targets) return std::unexpected(targets.error());
  // False means that a single running test already covers all these targets; its results will
  // serve this request too.
  if (tester_.test(std::move(*targets))) {
    log_.debug("url test [" + groupTag + "]");
  } else {
    log_.debug("url test [" + groupTag + "] joins the test under way");
  }
  return {};
}

std::expected<void, std::string> CoreSession::select(const std::string& groupTag,
                                                     const std::string& outboundTag) {
  std::lock_guard lock(mutex_);
  if (auto selected = table_.select(groupTag, outboundTag); !selected) return selected;
  // A selection is published at once instead of waiting for the next batch of results.
  publishGroups();
  return {};
}

std::shared_ptr<CoreSession::GroupsChannel::Subscription> CoreSession::watchGroups(bool main) {
  std::lock_guard lock(mutex_);
  // Reading the last list and subscribing under one lock leaves no gap in which a publish could be
  // missed.
  return main ? mainGroups_.subscribe(lastMain_) : groups_.subscribe(lastGroups_);
}

std::shared_ptr<CoreSession::StatsChannel::Subscription> CoreSession::watchStats() {
  std::lock_guard lock(mutex_);
  return stats_.subscribe(std::make_shared<const ncore::SystemInfo>(stats()));
}

void CoreSession::receive(std::vector<LatencyResult> results, bool ended) {
  {
    std::lock_guard lock(inboxMutex_);
    // Only the first result of a batch sets the time, so a steady flow cannot postpone publishing.
    // It also wakes the worker, which may be sleeping until a tick that is later than the batch is
    // due.
    if (inbox_.results.empty() && !results.empty()) {
      inbox_.since = Clock::now();
      inbox_.woken = true;
    }
    inbox_.results.insert(inbox_.results.end(), std::make_move_iterator(results.begin()),
                          std::make_move_iterator(results.end()));
    inbox_.ended = inbox_.ended || ended;
  }
  inboxChanged_.notify_one();
}

void CoreSession::work(std::stop_token stop) {
  auto nextTick = Clock::now() + kTickInterval;
  std::unique_lock inbox(inboxMutex_);
  while (!stop.stop_requested()) {
    const auto now = Clock::now();
    // With a first result at 0 ms and more at 40 ms, the batch goes out at 100 ms; if the test
    // ends at 60 ms, it goes out then.
    const bool batch =
        inbox_.ended || (!inbox_.results.empty() && now >= inbox_.since + kBatchInterval);
    if (!batch && now < nextTick) {
      auto until = nextTick;
      if (!inbox_.results.empty()) until = std::min(until, inbox_.since + kBatchInterval);
      // A first result ends this wait only to have the deadline worked out again: asleep with 700
      // ms to the tick, the worker then waits about 100 ms instead. Clearing woken afterwards
      // keeps the loop from spinning.
      inboxChanged_.wait_until(inbox, stop, until, [&] { return inbox_.ended || inbox_.woken; });
      inbox_.woken = false;
      continue;
    }
    std::vector<LatencyResult> results;
    if (batch) {
      // Swapping empties the inbox, so the next result starts a new batch with its own time.
      results.swap(inbox_.results);
      inbox_.ended = false;
    }
    // Released before mutex_ is taken, so the tester can deliver while the table is updated.
    inbox.unlock();
    {
      std::lock_guard lock(mutex_);
      if (batch) {
        table_.recordLatencies(results);
        publishGroups();
      }
      if (now >= nextTick) {
        tick();
        // Counted from now and not from the missed time, so a late tick is not followed by a burst
        // of catch-up ticks.
        nextTick = now + kTickInterval;
      }
    }
    inbox.lock();
  }
}

void CoreSession::publishGroups() {
  // Each publish builds new immutable lists, so subscribers can go on reading an older one without
  // a lock.
  lastGroups_ = std::make_shared<const ncore::OutboundGroupList>(table_.groups());
  lastMain_ = std::make_shared<const ncore::OutboundGroupList>(table_.mainGroups());
  groups_.publish(lastGroups_);
  mainGroups_.publish(lastMain_);
}

ncore::SystemInfo CoreSession::stats() const {
  const ProxyCounters& counters = proxy_.counters();
  ncore::SystemInfo out;
  out.set_memory(residentBytes());
  out.set_goroutines(threadCount());
  out.set_connectionsin(counters.clients.load());
  out.set_connectionsout(counters.upstreams.load());
  out.set_trafficavailable(true);
  out.set_uplink(uplinkRate_);
  out.set_downlink(downlinkRate_);
  out.set_uplinktotal(counters.uplink.load());
  out.set_downlinktotal(counters.downlink.load());
  out.set_currentoutbound(table_.inUse());
  out.set_currentprofile(configName_);
  return out;
}

void CoreSession::tick() {
  const ProxyCounters& counters = proxy_.counters();
  const std::int64_t uplink = counters.uplink.load();
  const std::int64_t downlink = counters.downlink.load();
  // The rate is the growth of the total since the previous tick: 5000 bytes, then 8000, gives
  // 3000.
  uplinkRate_ = uplink - lastUplink_;
  downlinkRate_ = downlink - lastDownlink_;
  table_.addTraffic(uplinkRate_, downlinkRate_);
  lastUplink_ = uplink;
  lastDownlink_ = downlink;
  stats_.publish(stats());
  // The core keeps testing its outbounds at the interval the options ask for.
  const auto interval = settings_.urlTestInterval;
  const auto now = Clock::now();
  // Checked once a tick, so a test may start up to about a second after it is due; an interval of
  // 0 never starts one.
  if (interval.count() > 0 && now - lastTest_ >= interval) {
    lastTest_ = now;
    tester_.test(table_.allTargets());
  }
}

}  // namespace vesk::standin_core
