#include "core_runtime.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include "core_services.h"
#include "descriptor_budget.h"
#include "socket_util.h"

namespace vesk::standin_core {

std::expected<std::unique_ptr<CoreRuntime>, std::string> CoreRuntime::start(
    const SetupArgs& args, std::shared_ptr<Scenario> scenario) {
  auto where = splitHostPort(args.listenAddress);
  if (!where) return std::unexpected("setup: the listen address " + where.error());
  // A clear answer for a taken port, before gRPC reports it in its own words.
  if (auto probe = listenTcp(where->host, where->port); !probe)
    return std::unexpected("cannot listen on " + args.listenAddress + ": " + probe.error());

  std::unique_ptr<CoreRuntime> runtime(new CoreRuntime());
  CoreRuntime& self = *runtime;
  self.address_ = args.listenAddress;
  if (auto opened = self.log_.open(args.dataDir, args.debug ? ncore::DEBUG : ncore::INFO); !opened)
    return std::unexpected(opened.error());
  // Descriptors run short in a latency test of thousands of outbounds or under a flood of proxy
  // clients; the budget keeps enough for the listener.
  self.engine_ = std::make_unique<CoreEngine>(self.log_, raiseDescriptorLimit());
  ServiceHooks hooks{
      .crash = [&self] { self.crash(); },
      .pause = [&self](std::chrono::milliseconds duration) { return self.pause(duration); },
      .stopping = [&self] { return self.stopping_.load(); },
  };
  self.core_ = std::make_unique<CoreService>(*self.engine_, self.log_, scenario, args.token, hooks);
  self.hello_ = std::make_unique<HelloService>(scenario, hooks);

  grpc::ServerBuilder builder;
  int port = 0;
  builder.AddListeningPort(args.listenAddress, grpc::InsecureServerCredentials(), &port);
  // Without this a second process could bind the same port and take part of the calls.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.RegisterService(self.core_.get());
  builder.RegisterService(self.hello_.get());
  self.server_ = builder.BuildAndStart();
  if (!self.server_ || port == 0) {
    self.server_.reset();
    return std::unexpected("cannot listen on " + args.listenAddress);
  }
  self.log_.info("core listening on [" + args.listenAddress + "]");
  return runtime;
}

CoreRuntime::~CoreRuntime() {
  shutdown();
  if (reaper_.joinable()) reaper_.join();
}

void CoreRuntime::crash() {
  std::call_once(crashOnce_, [this] {
    stopping_ = true;
    log_.warning("shutting down as scripted");
    reaper_ = std::thread([this] { shutdown(std::chrono::seconds(0)); });
  });
}

void CoreRuntime::shutdown(std::chrono::seconds grace) {
  std::lock_guard lock(shutdownMutex_);
  if (shutDown_) return;
  shutDown_ = true;
  {
    std::lock_guard pauseLock(pauseMutex_);
    stopping_ = true;
  }
  paused_.notify_all();
  if (engine_) engine_->shutdown();
  log_.close();
  if (server_) {
    // Calls still running after the grace time are cancelled.
    server_->Shutdown(std::chrono::system_clock::now() + grace);
    server_->Wait();
  }
}

bool CoreRuntime::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(pauseMutex_);
  return !paused_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

}  // namespace vesk::standin_core
