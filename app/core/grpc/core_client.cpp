/*
 * Implements the core's two gRPC clients on top of unaryCall and serverStream. A method copies the
 * shared Impl, wraps its request and a stub PrepareAsync method in a callable, and lets the helper
 * run it on the channel's completion queue. The Impl copy sits in the coroutine frame or the
 * stream's closure, so calls can outlast the client object. CoreClient adds its bearer token to
 * what it sends, while HelloClient sends none.
 */
#include "core/grpc/core_client.h"

#include "core/grpc/core_channel.h"
#include "core/grpc/grpc_calls.h"
#include "hello.grpc.pb.h"
#include "ncore.grpc.pb.h"

namespace vesk::core {

// Shared between the client and its calls. The stub is declared after the channel and is therefore
// destroyed before it.
struct CoreClient::Impl {
  std::shared_ptr<CoreChannel> channel;
  std::unique_ptr<ncore::Core::Stub> stub;
  // The complete header value, built once in the constructor: token "abc" gives "Bearer abc".
  std::string authorization;

  // Joins the stored authorization with the caller's timeout; without a timeout the call gets no
  // deadline.
  CallOptions options(const CoreCallOptions& given) const {
    return CallOptions{.authorization = authorization, .timeout = given.timeout};
  }

  // The stub's PrepareAsync method for one request; the request is copied into the call.
  template <class Request, class Method>
  auto preparer(Request request, Method method) {
    // Captures the stub as a raw pointer, so whoever keeps this callable has to keep the Impl
    // alive too. The request is stored in the closure and handed to the stub by reference.
    return [stub = stub.get(), request = std::move(request), method](grpc::ClientContext* context,
                                                                     grpc::CompletionQueue* queue) {
      return (stub->*method)(context, request, queue);
    };
  }

  // Response comes first because it cannot be deduced and has to be named by the caller. This is
  // no coroutine: `given` is read before it returns, so the reference need not outlive the call.
  template <class Response, class Request, class Method>
  QCoro::Task<Response> unary(Request request, Method method, const CoreCallOptions& given) {
    return unaryCall<Response>(channel, options(given), preparer(std::move(request), method));
  }

  template <class Response, class Request, class Method>
  foundation::Stream<Response> stream(Request request, Method method) {
    // Empty options still add the authorization but set no deadline, so time alone does not end a
    // stream.
    return serverStream<Response>(channel, options({}), preparer(std::move(request), method));
  }
};

CoreClient::CoreClient(std::shared_ptr<CoreChannel> channel, std::string token)
    : impl_(std::make_shared<Impl>()) {
  // The stub is made before the next line moves `channel` away; in the other order this would
  // dereference a null pointer.
  impl_->stub = ncore::Core::NewStub(channel->channel());
  impl_->channel = std::move(channel);
  impl_->authorization = "Bearer " + token;
}

// Drops only the client's own reference to Impl; calls in flight and streams still held keep
// theirs.
CoreClient::~CoreClient() = default;

const std::shared_ptr<CoreChannel>& CoreClient::channel() const { return impl_->channel; }

// The stub outlives every call made on it: each task keeps the client's parts alive.
#define VESK_CORE_UNARY(method, Request, Response, grpcMethod)                                 \
  QCoro::Task<Response> CoreClient::method(Request request, CoreCallOptions options) {         \
    auto impl = impl_;                                                                         \
    Response answer = co_await impl->unary<Response>(std::move(request),                       \
                                                     &ncore::Core::Stub::grpcMethod, options); \
    co_return answer;                                                                          \
  }

// Each line defines one coroutine that copies impl_ before its first await and does not touch
// `this` afterwards, so the client may be destroyed while an answer is pending.
VESK_CORE_UNARY(start, ncore::StartRequest, ncore::CoreInfoResponse, PrepareAsyncStart)
VESK_CORE_UNARY(stop, ncommon::Empty, ncore::CoreInfoResponse, PrepareAsyncStop)
VESK_CORE_UNARY(restart, ncore::StartRequest, ncore::CoreInfoResponse, PrepareAsyncRestart)
VESK_CORE_UNARY(changeNimbrelSettings, ncore::ChangeNimbrelSettingsRequest, ncore::CoreInfoResponse,
                PrepareAsyncChangeNimbrelSettings)
VESK_CORE_UNARY(urlTest, ncore::UrlTestRequest, ncommon::Response, PrepareAsyncUrlTest)
VESK_CORE_UNARY(selectOutbound, ncore::SelectOutboundRequest, ncommon::Response,
                PrepareAsyncSelectOutbound)
VESK_CORE_UNARY(parse, ncore::ParseRequest, ncore::ParseResponse, PrepareAsyncParse)
#undef VESK_CORE_UNARY

// A stream keeps the stub's parts alive for as long as it can be listened to.
#define VESK_CORE_STREAM(method, Request, Response, grpcMethod)                               \
  foundation::Stream<Response> CoreClient::method(Request request) {                          \
    auto impl = impl_;                                                                        \
    auto stream = impl->stream<Response>(std::move(request), &ncore::Core::Stub::grpcMethod); \
    return foundation::Stream<Response>(                                                      \
        [impl, stream](foundation::StreamHandlers<Response> handlers) {                       \
          return stream.listen(std::move(handlers.onData), std::move(handlers.onError),       \
                               std::move(handlers.onDone));                                   \
        });                                                                                   \
  }

VESK_CORE_STREAM(coreInfoListener, ncommon::Empty, ncore::CoreInfoResponse,
                 PrepareAsyncCoreInfoListener)
VESK_CORE_STREAM(logListener, ncore::LogRequest, ncore::LogMessage, PrepareAsyncLogListener)
VESK_CORE_STREAM(outboundsInfo, ncommon::Empty, ncore::OutboundGroupList, PrepareAsyncOutboundsInfo)
VESK_CORE_STREAM(mainOutboundsInfo, ncommon::Empty, ncore::OutboundGroupList,
                 PrepareAsyncMainOutboundsInfo)
VESK_CORE_STREAM(getSystemInfoStream, ncommon::Empty, ncore::SystemInfo,
                 PrepareAsyncGetSystemInfoStream)
#undef VESK_CORE_STREAM

struct HelloClient::Impl {
  std::shared_ptr<CoreChannel> channel;
  std::unique_ptr<hello::Hello::Stub> stub;
};

HelloClient::HelloClient(std::shared_ptr<CoreChannel> channel) : impl_(std::make_shared<Impl>()) {
  // Uses `channel` before it is moved from, so these two lines have to stay in this order.
  impl_->stub = hello::Hello::NewStub(channel->channel());
  impl_->channel = std::move(channel);
}

HelloClient::~HelloClient() = default;

QCoro::Task<hello::HelloResponse> HelloClient::sayHello(hello::HelloRequest request,
                                                        CoreCallOptions options) {
  // Keeps the stub's owner in the coroutine frame, because the callable below holds only a raw
  // stub pointer.
  auto impl = impl_;
  // The liveness probe is open: it carries no token.
  hello::HelloResponse answer = co_await unaryCall<hello::HelloResponse>(
      impl->channel, CallOptions{.timeout = options.timeout},
      [stub = impl->stub.get(), request = std::move(request)](grpc::ClientContext* context,
                                                              grpc::CompletionQueue* queue) {
        // Only prepares the call; unaryCall starts it afterwards, once the context has its
        // deadline.
        return stub->PrepareAsyncSayHello(context, request, queue);
      });
  co_return answer;
}

}  // namespace vesk::core
