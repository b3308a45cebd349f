#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "hello.pb.h"
#include "ncommon.pb.h"
#include "ncore.pb.h"

namespace vesk::core {

class CoreChannel;

// Per-call options of the core's methods; only a deadline is ever given.
struct CoreCallOptions {
  std::optional<std::chrono::milliseconds> timeout;
};

// The client of the core's `ncore.Core` service over one channel. Every call and stream carries
// "authorization: Bearer <token>". Unary methods end with the answer or throw GrpcError; streams
// start when listened to and end with a GrpcError when the call fails.
class CoreClient {
 public:
  CoreClient(std::shared_ptr<CoreChannel> channel, std::string token);
  ~CoreClient();
  CoreClient(const CoreClient&) = delete;
  CoreClient& operator=(const CoreClient&) = delete;

  QCoro::Task<ncore::CoreInfoResponse> start(ncore::StartRequest request,
                                             CoreCallOptions options = {});
  QCoro::Task<ncore::CoreInfoResponse> stop(ncommon::Empty request, CoreCallOptions options = {});
  QCoro::Task<ncore::CoreInfoResponse> restart(ncore::StartRequest request,
                                               CoreCallOptions options = {});
  QCoro::Task<ncore::CoreInfoResponse> changeNimbrelSettings(
      ncore::ChangeNimbrelSettingsRequest request, CoreCallOptions options = {});
  QCoro::Task<ncommon::Response> urlTest(ncore::UrlTestRequest request,
                                         CoreCallOptions options = {});
  QCoro::Task<ncommon::Response> selectOutbound(ncore::SelectOutboundRequest request,
                                                CoreCallOptions options = {});
  QCoro::Task<ncore::ParseResponse> parse(ncore::ParseRequest request,
                                          CoreCallOptions options = {});

  foundation::Stream<ncore::CoreInfoResponse> coreInfoListener(ncommon::Empty request);
  foundation::Stream<ncore::LogMessage> logListener(ncore::LogRequest request);
  // Every outbound group, the live one first.
  foundation::Stream<ncore::OutboundGroupList> outboundsInfo(ncommon::Empty request);
  // The live group with the outbound in use as its one item.
  foundation::Stream<ncore::OutboundGroupList> mainOutboundsInfo(ncommon::Empty request);
  foundation::Stream<ncore::SystemInfo> getSystemInfoStream(ncommon::Empty request);

  const std::shared_ptr<CoreChannel>& channel() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The client of the core's open liveness service `hello.Hello`.
class HelloClient {
 public:
  explicit HelloClient(std::shared_ptr<CoreChannel> channel);
  ~HelloClient();
  HelloClient(const HelloClient&) = delete;
  HelloClient& operator=(const HelloClient&) = delete;

  QCoro::Task<hello::HelloResponse> sayHello(hello::HelloRequest request,
                                             CoreCallOptions options = {});

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vesk::core
