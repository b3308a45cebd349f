/*
 * Runs at most one CoreSession and reports its life as states, both in replies and on the status
 * stream. operation_ is held for the full length of start, restart, stop and shutdown, so these
 * never overlap. mutex_ guards the session pointer, state, last message and settings, and is taken
 * after operation_ where both are needed. Starting goes through launch and stopping through
 * endSession, while the remaining calls reach the session under mutex_.
 */
#include "core_engine.h"

#include "core_session.h"

namespace vesk::standin_core {
namespace {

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
      // Leaves the switch for the return below, which also covers a value outside the enum.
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

CoreEngine::CoreEngine(CoreLog& log, DescriptorBudget budget) : log_(log), budget_(budget) {}

CoreEngine::~CoreEngine() { shutdown(); }

// Reads the guarded fields without locking, so callers hold mutex_.
ncore::CoreInfoResponse CoreEngine::current() const {
  return info(state_, lastType_, lastMessage_);
}

// Takes mutex_ itself, so callers must have released it. Publishing under the lock keeps the
// stream in the order of the changes.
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
    // A refused configuration leaves state_ alone and publishes nothing; the reply alone carries
    // the reason.
    return info(ncore::STOPPED, typeOf(config.error().kind), config.error().message);
  }
  logMemoryLimit(request);
  return launch(std::move(*config), request.configname());
}

void CoreEngine::logMemoryLimit(const ncore::StartRequest& request) {
  log_.info(std::string("memory limit [") + (request.disablememorylimit() ? "off" : "on") + "]");
}

// The new configuration is parsed before the old session ends, so a refused one leaves the running
// session untouched and the reply gives the present state. With no session running, this acts as a
// start.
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
  logMemoryLimit(request);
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

// The session is taken out under mutex_ but stopped after its release, so other calls need not
// wait for the stop; meanwhile they find no session. The state is left at STOPPING, and the caller
// must move it on.
void CoreEngine::endSession() {
  std::unique_ptr<CoreSession> ended;
  {
    std::lock_guard lock(mutex_);
    if (!session_) return;
    ended = std::move(session_);
  }
  setState(ncore::STOPPING);
  ended->stop();
}

// Callers hold operation_ and have ended any earlier session. The settings are copied once, so a
// change made during the launch counts from the next one.
ncore::CoreInfoResponse CoreEngine::launch(CoreConfig config, const std::string& name) {
  setState(ncore::STARTING);
  log_.info("starting [" + name + "]");
  CoreSettings settings;
  {
    std::lock_guard lock(mutex_);
    settings = settings_;
  }
  auto session = std::make_unique<CoreSession>(std::move(config), name, settings, budget_, log_);
  // The port is opened before the session is stored, so on failure session_ stays null and the new
  // session is destroyed on return.
  if (auto listening = session->openProxy(); !listening) {
    const std::string message = "cannot listen on the mixed port " +
                                std::to_string(settings.mixedPort) + ": " + listening.error();
    log_.error(message);
    setState(ncore::STOPPED, ncore::START_SERVICE, message);
    return info(ncore::STOPPED, ncore::START_SERVICE, message);
  }
  {
    // The fields are set here and not through setState, which would take mutex_ again. Storing the
    // session and publishing STARTED under one lock means that whoever reacts to STARTED with
    // watchGroups or watchStats does not arrive before the session is in place.
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
    session_->run();
    state_ = ncore::STARTED;
    lastType_ = ncore::EMPTY;
    lastMessage_.clear();
    status_.publish(current());
  }
  log_.info("started with mixed port [" + std::to_string(settings.mixedPort) + "]");
  return info(ncore::STARTED, ncore::EMPTY, "");
}

// Refused settings leave the old ones in force. Accepted ones are not passed to a running session;
// launch reads them at the next start or restart.
ncore::CoreInfoResponse CoreEngine::changeSettings(const std::string& json) {
  auto settings = parseCoreSettings(json);
  std::lock_guard lock(mutex_);
  if (!settings) {
    log_.warning("settings refused: " + settings.error());
    return info(state_, ncore::ERROR_PARSING_CONFIG, settings.error());
  }
  settings_ = std::move(*settings);
  log_.info("settings changed");
  // What the core now holds, for whoever checks the options that reached it.
  log_.info("settings [" + settings_.json + "]");
  return info(state_, ncore::EMPTY, "");
}

ncommon::Response CoreEngine::urlTest(const std::string& groupTag) {
  // Held through the session call, so endSession cannot take the session away in the middle of it.
  std::lock_guard lock(mutex_);
  if (!session_) return failed("core is not started");
  if (auto tested = session_->urlTest(groupTag); !tested) return failed(tested.error());
  return {};
}

ncommon::Response CoreEngine::selectOutbound(const std::string& groupTag,
                                             const std::string& outboundTag) {
  std::lock_guard lock(mutex_);
  if (!session_) return failed("core is not started");
  if (auto selected = session_->select(groupTag, outboundTag); !selected)
    return failed(selected.error());
  log_.info("selected [" + outboundTag + "] in [" + groupTag + "]");
  return {};
}

// Uses no engine state, so it takes no lock and works whether or not the core is started.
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

// The snapshot and the subscription share the lock that setState publishes under, so no change
// falls between them.
std::shared_ptr<CoreEngine::StatusChannel::Subscription> CoreEngine::watchStatus() {
  std::lock_guard lock(mutex_);
  return status_.subscribe(current());
}

// Null when there is no session, which callers must check for.
std::shared_ptr<CoreEngine::GroupsChannel::Subscription> CoreEngine::watchGroups(bool main) {
  std::lock_guard lock(mutex_);
  return session_ ? session_->watchGroups(main) : nullptr;
}

std::shared_ptr<CoreEngine::StatsChannel::Subscription> CoreEngine::watchStats() {
  std::lock_guard lock(mutex_);
  return session_ ? session_->watchStats() : nullptr;
}

// Ends the session without publishing STOPPING or STOPPED; watchers read what they still hold and
// then see the channel closed. A second call, such as the destructor's, finds no session and
// closes again without effect.
void CoreEngine::shutdown() {
  std::lock_guard operation(operation_);
  std::unique_ptr<CoreSession> ended;
  {
    std::lock_guard lock(mutex_);
    ended = std::move(session_);
  }
  if (ended) ended->stop();
  status_.close();
}

}  // namespace vesk::standin_core
