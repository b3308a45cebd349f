#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <grpcpp/grpcpp.h>

#include "hello.grpc.pb.h"
#include "ncore.grpc.pb.h"

namespace vesk::standin_core::testing {

// Stubs of both services on 127.0.0.1:port; ncore.Core calls carry the token.
class CoreConnection {
 public:
  // gRPC shares connections between channels to one address; `ownConnection` opens a new one.
  CoreConnection(std::uint16_t port, std::string token, bool ownConnection = false);

  // A context with the token (or none when `token` is empty), due within 30 s.
  std::unique_ptr<grpc::ClientContext> context() const;
  grpc::Status hello(std::string* message = nullptr) const;

  grpc::Status start(const std::string& config, const std::string& name,
                     ncore::CoreInfoResponse* answer) const;
  grpc::Status stop(ncore::CoreInfoResponse* answer) const;
  grpc::Status restart(const std::string& config, const std::string& name,
                       ncore::CoreInfoResponse* answer) const;
  grpc::Status settings(const std::string& json, ncore::CoreInfoResponse* answer) const;
  grpc::Status urlTest(const std::string& tag, ncommon::Response* answer) const;
  grpc::Status select(const std::string& group, const std::string& outbound,
                      ncommon::Response* answer,
                      std::chrono::milliseconds deadline = std::chrono::seconds(1)) const;
  grpc::Status parse(const std::string& content, ncore::ParseResponse* answer) const;

  ncore::Core::Stub& core() const { return *core_; }
  const std::string& token() const { return token_; }

 private:
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<ncore::Core::Stub> core_;
  std::unique_ptr<hello::Hello::Stub> hello_;
  std::string token_;
};

}  // namespace vesk::standin_core::testing
