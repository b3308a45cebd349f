#include "core_engine.h"

#include <atomic>
#include <list>
#include <thread>

#include "http_proxy.h"
#include "latency_tester.h"
#include "outbound_table.h"
#include "process_stats.h"

namespace vesk::standin_core {
namespace {

constexpr auto kTestTimeout = std::chrono::seconds(5);
constexpr auto kTickInterval = std::chrono::seconds(1);

ncore::CoreInfoResponse info(ncore::CoreState state, ncore::CoreMessageType type,
                             const std::string& message) {
  ncore::CoreInfoResponse out;
  out.set_corestate(state);
  out.set_messagetype(type);
  out.set_message(message);
  return out;
}

ncore::CoreMessageType typeOf(ConfigErrorKind kind) {
  switch (kind) {
    case ConfigErrorKind::empty:
      return ncore::EMPTY_CONFIGURATION;
    case ConfigErrorKind::notJson:
      return ncore::ERROR_PARSING_CONFIG;
    case ConfigErrorKind::invalid:
      break;
  }
  return ncore::ERROR_BUILDING_CONFIG;
}

ncommon::Response failed(const std::string& message) {
  ncommon::Response out;
  out.set_code(ncommon::FAILED);
  out.set_message(message);
  return out;
}

}  // namespace

struct CoreEngine::Session {
  struct Test {
    std::jthread thread;
    std::atomic<bool> done{false};
  };

  Session(CoreConfig config, std::string name, CoreSettings settings)
      : table(std::move(config)), configName(std::move(name)), settings(std::move(settings)) {}

  // Stops the proxy, the ticker and the tests and ends every subscription. Called without the
  // engine's lock, since the threads take it.
  void shutdown() {
    proxy.stop();
    ticker.request_stop();
    if (ticker.joinable()) ticker.join();
    for (auto& test : tests) {
      test->thread.request_stop();
      if (test->thread.joinable()) test->thread.join();
    }
    groups.close();
    mainGroups.close();
    stats.close();
  }

  OutboundTable table;
  std::string configName;
  CoreSettings settings;
  HttpProxy proxy;
  GroupsChannel groups;
  GroupsChannel mainGroups;
  StatsChannel stats;
  std::jthread ticker;
  std::list<std::unique_ptr<Test>> tests;
  std::int64_t lastUplink = 0;
  std::int64_t lastDownlink = 0;
  std::int64_t uplinkRate = 0;
  std::int64_t downlinkRate = 0;
  std::chrono::steady_clock::time_point lastTest = std::chrono::steady_clock::now();
};

CoreEngine::CoreEngine(CoreLog& log) : log_(log) {}

CoreEngine::~CoreEngine() { shutdown(); }

ncore::CoreInfoResponse CoreEngine::current() const {
  return info(state_, lastType_, lastMessage_);
}

void CoreEngine::setState(ncore::CoreState state, ncore::CoreMessageType type,
                          const std::string& message) {
  std::lock_guard lock(mutex_);
  state_ = state;
  lastType_ = type;
  lastMessage_ = message;
  status_.publish(current());
}

ncore::CoreInfoResponse CoreEngine::start(const ncore::StartRequest& request) {
  std::lock_guard operation(operation_);
  {
    std::lock_guard lock(mutex_);
    if (state_ == ncore::STARTED) {
      // Said again: a caller that takes this answer as a start waits for the state stream.
      status_.publish(current());
      return info(state_, ncore::ALREADY_STARTED, "core is already started");
    }
  }
  auto config = parseCoreConfig(request.configcontent());
  if (!config) {
    log_.warning("start refused: " + config.error().message);
    return info(ncore::STOPPED, typeOf(config.error().kind), config.error().message);
  }
  return launch(std::move(*config), request.configname());
}

ncore::CoreInfoResponse CoreEngine::restart(const ncore::StartRequest& request) {
  std::lock_guard operation(operation_);
  auto config = parseCoreConfig(request.configcontent());
  if (!config) {
    log_.warning("restart refused: " + config.error().message);
    std::lock_guard lock(mutex_);
    return info(state_, typeOf(config.error().kind), config.error().message);
  }
  log_.info("restarting");
  endSession();
  return launch(std::move(*config), request.configname());
}

ncore::CoreInfoResponse CoreEngine::stop() {
  std::lock_guard operation(operation_);
  {
    std::lock_guard lock(mutex_);
    if (state_ == ncore::STOPPED)
      return info(ncore::STOPPED, ncore::ALREADY_STOPPED, "core is already stopped");
  }
  log_.info("stopping");
  endSession();
  setState(ncore::STOPPED);
  log_.info("stopped");
  return info(ncore::STOPPED, ncore::EMPTY, "");
}

void CoreEngine::endSession() {
  std::unique_ptr<Session> ended;
  {
    std::lock_guard lock(mutex_);
    if (!session_) return;
    ended = std::move(session_);
  }
  setState(ncore::STOPPING);
  ended->shutdown();
}

ncore::CoreInfoResponse CoreEngine::launch(CoreConfig config, const std::string& name) {
  setState(ncore::STARTING);
  log_.info("starting [" + name + "]");
  CoreSettings settings;
  {
    std::lock_guard lock(mutex_);
    settings = settings_;
  }
  auto session = std::make_unique<Session>(std::move(config), name, settings);
  if (settings.mixedPort > 0) {
    const auto port = static_cast<std::uint16_t>(settings.mixedPort);
    if (auto listening = session->proxy.listen("127.0.0.1", port); !listening) {
      const std::string message =
          "cannot listen on the mixed port " + std::to_string(port) + ": " + listening.error();
      log_.error(message);
      setState(ncore::STOPPED, ncore::START_SERVICE, message);
      return info(ncore::STOPPED, ncore::START_SERVICE, message);
    }
  }
  {
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
    Session& running = *session_;
    running.ticker = std::jthread([this, &running](std::stop_token stop) {
      std::mutex wait;
      std::condition_variable_any woken;
      while (!stop.stop_requested()) {
        std::unique_lock sleeper(wait);
        woken.wait_for(sleeper, stop, kTickInterval, [] { return false; });
        if (stop.stop_requested()) break;
        std::lock_guard lock(mutex_);
        tick(running);
      }
    });
    startTest(running, running.table.allTargets());
    state_ = ncore::STARTED;
    lastType_ = ncore::EMPTY;
    lastMessage_.clear();
    status_.publish(current());
  }
  log_.info("started with mixed port [" + std::to_string(settings.mixedPort) + "]");
  return info(ncore::STARTED, ncore::EMPTY, "");
}

ncore::CoreInfoResponse CoreEngine::changeSettings(const std::string& json) {
  auto settings = parseCoreSettings(json);
  std::lock_guard lock(mutex_);
  if (!settings) {
    log_.warning("settings refused: " + settings.error());
    return info(state_, ncore::ERROR_PARSING_CONFIG, settings.error());
  }
  settings_ = std::move(*settings);
  log_.info("settings changed");
  return info(state_, ncore::EMPTY, "");
}

ncommon::Response CoreEngine::urlTest(const std::string& groupTag) {
  std::lock_guard lock(mutex_);
  if (!session_) return failed("core is not started");
  auto targets = session_->table.testTargets(groupTag);
  if (!targets) return failed(targets.error());
  log_.debug("url test [" + groupTag + "]");
  startTest(*session_, std::move(*targets));
  return {};
}

ncommon::Response CoreEngine::selectOutbound(const std::string& groupTag,
                                             const std::string& outboundTag) {
  std::lock_guard lock(mutex_);
  if (!session_) return failed("core is not started");
  if (auto selected = session_->table.select(groupTag, outboundTag); !selected)
    return failed(selected.error());
  log_.info("selected [" + outboundTag + "] in [" + groupTag + "]");
  publishGroups(*session_);
  return {};
}

ncore::ParseResponse CoreEngine::parse(const ncore::ParseRequest& request) const {
  ncore::ParseResponse out;
  auto config = parseCoreConfig(request.content());
  if (!config) {
    out.set_responsecode(ncommon::FAILED);
    out.set_message(config.error().message);
    return out;
  }
  out.set_content(std::move(config->normalised));
  return out;
}

std::shared_ptr<CoreEngine::StatusChannel::Subscription> CoreEngine::watchStatus() {
  std::lock_guard lock(mutex_);
  return status_.subscribe(current());
}

std::shared_ptr<CoreEngine::GroupsChannel::Subscription> CoreEngine::watchGroups(bool main) {
  std::lock_guard lock(mutex_);
  if (!session_) return nullptr;
  return main ? session_->mainGroups.subscribe(session_->table.mainGroups())
              : session_->groups.subscribe(session_->table.groups());
}

std::shared_ptr<CoreEngine::StatsChannel::Subscription> CoreEngine::watchStats() {
  std::lock_guard lock(mutex_);
  if (!session_) return nullptr;
  return session_->stats.subscribe(stats(*session_));
}

void CoreEngine::shutdown() {
  std::lock_guard operation(operation_);
  std::unique_ptr<Session> ended;
  {
    std::lock_guard lock(mutex_);
    ended = std::move(session_);
  }
  if (ended) ended->shutdown();
  status_.close();
}

void CoreEngine::startTest(Session& session, std::vector<LatencyTarget> targets) {
  std::erase_if(session.tests, [](const auto& test) { return test->done.load(); });
  auto test = std::make_unique<Session::Test>();
  Session::Test* self = test.get();
  test->thread =
      std::jthread([this, &session, self, targets = std::move(targets)](std::stop_token stop) {
        measureLatency(targets, kTestTimeout, stop, [&](const LatencyResult& result) {
          std::lock_guard lock(mutex_);
          if (session_.get() != &session) return;
          session.table.recordLatency(result);
          publishGroups(session);
        });
        self->done = true;
      });
  session.tests.push_back(std::move(test));
}

void CoreEngine::publishGroups(Session& session) {
  session.groups.publish(session.table.groups());
  session.mainGroups.publish(session.table.mainGroups());
}

ncore::SystemInfo CoreEngine::stats(const Session& session) const {
  const ProxyCounters& counters = session.proxy.counters();
  ncore::SystemInfo out;
  out.set_memory(residentBytes());
  out.set_goroutines(threadCount());
  out.set_connectionsin(counters.clients.load());
  out.set_connectionsout(counters.upstreams.load());
  out.set_trafficavailable(true);
  out.set_uplink(session.uplinkRate);
  out.set_downlink(session.downlinkRate);
  out.set_uplinktotal(counters.uplink.load());
  out.set_downlinktotal(counters.downlink.load());
  out.set_currentoutbound(session.table.inUse());
  out.set_currentprofile(session.configName);
  return out;
}

void CoreEngine::tick(Session& session) {
  if (session_.get() != &session) return;
  const ProxyCounters& counters = session.proxy.counters();
  const std::int64_t uplink = counters.uplink.load();
  const std::int64_t downlink = counters.downlink.load();
  session.uplinkRate = uplink - session.lastUplink;
  session.downlinkRate = downlink - session.lastDownlink;
  session.table.addTraffic(session.uplinkRate, session.downlinkRate);
  session.lastUplink = uplink;
  session.lastDownlink = downlink;
  session.stats.publish(stats(session));
  // The core keeps testing its outbounds at the interval the options ask for.
  const auto interval = session.settings.urlTestInterval;
  const auto now = std::chrono::steady_clock::now();
  if (interval.count() > 0 && now - session.lastTest >= interval) {
    session.lastTest = now;
    startTest(session, session.table.allTargets());
  }
}

}  // namespace vesk::standin_core
