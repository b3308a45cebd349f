/*
 * Keeps one process-wide runtime and the scenario that scripts its calls, both guarded by one
 * mutex. A set-up replaces a stopped runtime and loads a fresh scenario; routing queries take
 * their steps from that scenario, or load one themselves when none is there yet.
 */
#include "core_host.h"

#include "egress_routing.h"

namespace vesk::standin_core {

CoreHost& CoreHost::instance() {
  static CoreHost host;
  return host;
}

CoreHost::~CoreHost() {
  std::lock_guard lock(mutex_);
  runtime_.reset();
}

std::string CoreHost::setup(const SetupArgs& args) {
  std::lock_guard lock(mutex_);
  if (runtime_ && runtime_->running())
    return "the core is already running on " + runtime_->address();
  // Waits until a stopping server is fully down, so its address is released before the new one
  // binds.
  runtime_.reset();
  if (args.token.empty()) return "setup: the token is empty";
  if (args.dataDir.empty()) return "setup: the data folder is empty";
  // Read at every set-up, so each run starts counting calls from one.
  auto scenario = Scenario::fromEnvironment();
  if (!scenario) return scenario.error();
  scenario_ = *scenario;
  auto runtime = CoreRuntime::start(args, scenario_);
  if (!runtime) return runtime.error();
  runtime_ = std::move(*runtime);
  return {};
}

std::optional<std::string> CoreHost::egressRouting() {
  std::shared_ptr<Scenario> scenario;
  {
    std::lock_guard lock(mutex_);
    if (!scenario_) {
      auto loaded = Scenario::fromEnvironment();
      scenario_ = loaded ? *loaded : std::make_shared<Scenario>();
    }
    // The copy keeps the scenario alive after unlocking, even if a set-up replaces it.
    scenario = scenario_;
  }
  if (const auto step = scenario->next("veskEgressRouting")) return step->text;
  return readEgressRouting();
}

}  // namespace vesk::standin_core
