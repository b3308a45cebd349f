#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <grpcpp/server.h>

#include "core_engine.h"
#include "core_log.h"
#include "scenario.h"

namespace vesk::standin_core {

class CoreService;
class HelloService;

struct SetupArgs {
  std::string supportDir;
  std::string dataDir;
  std::string tempDir;
  int mode = 0;
  std::string listenAddress;
  std::string token;
  std::int64_t reserved = 0;
  bool debug = false;
};

// One set-up of the core: its log, engine and gRPC server on the listen address.
class CoreRuntime {
 public:
  ~CoreRuntime();
  CoreRuntime(const CoreRuntime&) = delete;
  CoreRuntime& operator=(const CoreRuntime&) = delete;

  // Listening once it returns.
  static std::expected<std::unique_ptr<CoreRuntime>, std::string> start(
      const SetupArgs& args, std::shared_ptr<Scenario> scenario);

  const std::string& address() const { return address_; }
  bool running() const { return !stopping_; }
  // Stops the server in the background, as a crashed core would go away (scripted).
  void crash();
  // Stops everything and waits for it, cancelling calls still running after `grace`;
  // idempotent.
  void shutdown(std::chrono::seconds grace = std::chrono::seconds(2));

 private:
  CoreRuntime() = default;
  bool pause(std::chrono::milliseconds duration);

  std::string address_;
  CoreLog log_;
  std::unique_ptr<CoreEngine> engine_;
  std::unique_ptr<CoreService> core_;
  std::unique_ptr<HelloService> hello_;
  std::unique_ptr<grpc::Server> server_;
  std::atomic<bool> stopping_{false};
  std::mutex pauseMutex_;
  std::condition_variable paused_;
  std::mutex shutdownMutex_;
  bool shutDown_ = false;
  std::once_flag crashOnce_;
  std::thread reaper_;
};

}  // namespace vesk::standin_core
