/*
 * Wraps the generated gRPC stubs in one blocking call per method, for use against a server on the
 * local machine. Both stubs share one channel. The core calls fill a request, take a fresh context
 * with the bearer token and a deadline, and return the gRPC status, with the reply written to the
 * caller's `answer`; the hello call builds its own context without a token.
 */
#include "core_connection.h"

namespace vesk::standin_core::testing {

using namespace std::chrono_literals;

namespace {

// Channels with the same target and arguments normally share connections through a global pool.
// The local pool keeps this channel out of it, so it opens its own.
std::shared_ptr<grpc::Channel> channelTo(std::uint16_t port, bool ownConnection) {
  grpc::ChannelArguments arguments;
  if (ownConnection) arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                   grpc::InsecureChannelCredentials(), arguments);
}

}  // namespace

// `channel_` is declared before the stubs in the class, so it is already built when they are
// created from it.
CoreConnection::CoreConnection(std::uint16_t port, std::string token, bool ownConnection)
    : channel_(channelTo(port, ownConnection)),
      core_(ncore::Core::NewStub(channel_)),
      hello_(hello::Hello::NewStub(channel_)),
      token_(std::move(token)) {}

// A ClientContext serves a single call, so each call needs a new one. The deadline is absolute and
// starts running here, not when the call is made.
std::unique_ptr<grpc::ClientContext> CoreConnection::context() const {
  auto context = std::make_unique<grpc::ClientContext>();
  if (!token_.empty()) context->AddMetadata("authorization", "Bearer " + token_);
  context->set_deadline(std::chrono::system_clock::now() + 30s);
  return context;
}

// Sends no token and allows 5 s. `message` may be null; otherwise it is overwritten whatever the
// status, so check the status before using the text.
grpc::Status CoreConnection::hello(std::string* message) const {
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  hello::HelloRequest request;
  request.set_name("test");
  hello::HelloResponse response;
  const auto status = hello_->SayHello(&context, request, &response);
  if (message != nullptr) *message = response.message();
  return status;
}

grpc::Status CoreConnection::start(const std::string& config, const std::string& name,
                                   ncore::CoreInfoResponse* answer) const {
  ncore::StartRequest request;
  request.set_configcontent(config);
  request.set_configname(name);
  // The temporary context lives until the end of this full expression, which covers the whole
  // blocking call. The other one-line calls rely on this too.
  return core_->Start(context().get(), request, answer);
}

grpc::Status CoreConnection::stop(ncore::CoreInfoResponse* answer) const {
  return core_->Stop(context().get(), ncommon::Empty(), answer);
}

grpc::Status CoreConnection::restart(const std::string& config, const std::string& name,
                                     ncore::CoreInfoResponse* answer) const {
  ncore::StartRequest request;
  request.set_configcontent(config);
  request.set_configname(name);
  // The one field that sets this request apart from the one a plain start sends.
  request.set_delaystart(true);
  return core_->Restart(context().get(), request, answer);
}

grpc::Status CoreConnection::settings(const std::string& json,
                                      ncore::CoreInfoResponse* answer) const {
  ncore::ChangeNimbrelSettingsRequest request;
  request.set_nimbrelsettingsjson(json);
  return core_->ChangeNimbrelSettings(context().get(), request, answer);
}

grpc::Status CoreConnection::urlTest(const std::string& tag, ncommon::Response* answer) const {
  ncore::UrlTestRequest request;
  request.set_tag(tag);
  return core_->UrlTest(context().get(), request, answer);
}

// Replaces the usual 30 s with the caller's deadline, 1 s by default, so a slow switch comes back
// as DEADLINE_EXCEEDED.
grpc::Status CoreConnection::select(const std::string& group, const std::string& outbound,
                                    ncommon::Response* answer,
                                    std::chrono::milliseconds deadline) const {
  ncore::SelectOutboundRequest request;
  request.set_grouptag(group);
  request.set_outboundtag(outbound);
  // Needs `this->` because the local variable of the same name already hides the method here.
  auto context = this->context();
  context->set_deadline(std::chrono::system_clock::now() + deadline);
  return core_->SelectOutbound(context.get(), request, answer);
}

grpc::Status CoreConnection::parse(const std::string& content, ncore::ParseResponse* answer) const {
  ncore::ParseRequest request;
  request.set_content(content);
  return core_->Parse(context().get(), request, answer);
}

}  // namespace vesk::standin_core::testing
