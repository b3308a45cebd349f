/*
 * Declares the two gRPC services and the hooks through which they reach the server running them.
 * The core service turns each call into work on the engine or the log, by way of two private
 * templates that hold the common steps for single replies and streams. Both services share one
 * scenario and get the same hooks, so a scripted crash in either takes down the whole server.
 * Handlers may run at the same time on different threads, and an open stream keeps its thread
 * until it ends.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core_engine.h"
#include "hello.grpc.pb.h"
#include "ncore.grpc.pb.h"
#include "refusal_log.h"
#include "scenario.h"

namespace vesk::standin_core {

// What the services need of the server that runs them.
struct ServiceHooks {
  // Must return without waiting for the shutdown: the server waits for its running handlers, so a
  // handler that waited for the server would never finish.
  std::function<void()> crash;                           // stop the whole server at once
  std::function<bool(std::chrono::milliseconds)> pause;  // false when the server stops meanwhile
  // Lets a stream tell why its subscription closed: the server is going away, or just the core was
  // stopped.
  std::function<bool()> stopping;
};

// ncore.Core over the engine. Every call must carry "authorization: Bearer <token>"; a scenario
// step, when one is scripted for the call, comes before the engine.
class CoreService final : public ncore::Core::Service {
 public:
  // The engine and the log are held by reference and must outlive the service. The token is kept
  // only as part of the expected header value.
  CoreService(CoreEngine& engine, CoreLog& log, std::shared_ptr<Scenario> scenario,
              std::string token, ServiceHooks hooks);

  grpc::Status Start(grpc::ServerContext* context, const ncore::StartRequest* request,
                     ncore::CoreInfoResponse* response) override;
  grpc::Status Stop(grpc::ServerContext* context, const ncommon::Empty* request,
                    ncore::CoreInfoResponse* response) override;
  grpc::Status Restart(grpc::ServerContext* context, const ncore::StartRequest* request,
                       ncore::CoreInfoResponse* response) override;
  grpc::Status ChangeNimbrelSettings(grpc::ServerContext* context,
                                     const ncore::ChangeNimbrelSettingsRequest* request,
                                     ncore::CoreInfoResponse* response) override;
  grpc::Status UrlTest(grpc::ServerContext* context, const ncore::UrlTestRequest* request,
                       ncommon::Response* response) override;
  grpc::Status SelectOutbound(grpc::ServerContext* context,
                              const ncore::SelectOutboundRequest* request,
                              ncommon::Response* response) override;
  grpc::Status Parse(grpc::ServerContext* context, const ncore::ParseRequest* request,
                     ncore::ParseResponse* response) override;
  grpc::Status CoreInfoListener(grpc::ServerContext* context, const ncommon::Empty* request,
                                grpc::ServerWriter<ncore::CoreInfoResponse>* writer) override;
  grpc::Status LogListener(grpc::ServerContext* context, const ncore::LogRequest* request,
                           grpc::ServerWriter<ncore::LogMessage>* writer) override;
  grpc::Status OutboundsInfo(grpc::ServerContext* context, const ncommon::Empty* request,
                             grpc::ServerWriter<ncore::OutboundGroupList>* writer) override;
  grpc::Status MainOutboundsInfo(grpc::ServerContext* context, const ncommon::Empty* request,
                                 grpc::ServerWriter<ncore::OutboundGroupList>* writer) override;
  grpc::Status GetSystemInfoStream(grpc::ServerContext* context, const ncommon::Empty* request,
                                   grpc::ServerWriter<ncore::SystemInfo>* writer) override;

 private:
  // Defined in the source file, which is enough while all its callers are there; a use from
  // another file would not link. The method name picks the scenario step, so it must match the
  // name used in the scenario.
  template <class Response, class Work>
  grpc::Status unary(grpc::ServerContext* context, const char* method, Response* response,
                     Work&& work);
  // Open is called once, after the token check and the scripted prelude, so a refused or failed
  // call never subscribes.
  template <class Message, class Open, class Keep>
  grpc::Status stream(grpc::ServerContext* context, const char* method,
                      grpc::ServerWriter<Message>* writer, Open&& open, Keep&& keep);
  bool authorized(const grpc::ServerContext& context) const;

  CoreEngine& engine_;
  CoreLog& log_;
  RefusalLog refusals_;
  std::shared_ptr<Scenario> scenario_;
  // The complete header value, compared byte for byte, so the scheme's upper and lower case and
  // its single space count too.
  std::string expectedAuthorization_;
  // The functions refer back to the runtime that owns this service, so they must not be called
  // once it is gone.
  ServiceHooks hooks_;
};

// hello.Hello: the liveness probe, open to every caller.
class HelloService final : public hello::Hello::Service {
 public:
  HelloService(std::shared_ptr<Scenario> scenario, ServiceHooks hooks);

  grpc::Status SayHello(grpc::ServerContext* context, const hello::HelloRequest* request,
                        hello::HelloResponse* response) override;

 private:
  // The same object the core service uses; steps are asked for by method name.
  std::shared_ptr<Scenario> scenario_;
  ServiceHooks hooks_;
};

}  // namespace vesk::standin_core
