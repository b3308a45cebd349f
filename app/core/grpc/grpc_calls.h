#pragma once

// Unary calls and server streams on a CoreChannel: started from the UI thread, completed on the
// channel's queue thread, and handed back to the UI thread as a finished task or as stream events.

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <grpcpp/grpcpp.h>
#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "core/grpc/core_channel.h"
#include "core/grpc/grpc_error.h"

namespace vesk::core {

struct CallOptions {
  // Sent as the "authorization" metadata when set.
  std::optional<std::string> authorization;
  std::optional<std::chrono::milliseconds> timeout;
};

namespace detail {

inline void applyCallOptions(grpc::ClientContext& context, const CallOptions& options) {
  if (options.authorization) context.AddMetadata("authorization", *options.authorization);
  if (options.timeout) context.set_deadline(std::chrono::system_clock::now() + *options.timeout);
}

inline GrpcError grpcErrorOf(const grpc::Status& status) {
  return GrpcError(static_cast<int>(status.error_code()), status.error_message());
}

// Wakes the coroutine waiting on a call, on the UI thread.
class CallCompletion {
 public:
  void settle() {
    done_ = true;
    if (auto waiter = std::exchange(waiter_, {})) waiter.resume();
  }
  struct Awaiter {
    CallCompletion& completion;
    bool await_ready() const noexcept { return completion.done_; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { completion.waiter_ = handle; }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{*this}; }

 private:
  bool done_ = false;
  std::coroutine_handle<> waiter_;
};

template <class Response>
class UnaryCall final : public CompletionTag {
 public:
  explicit UnaryCall(std::shared_ptr<CoreChannel> channel) : channel_(std::move(channel)) {}

  template <class Prepare>
  void begin(std::shared_ptr<UnaryCall> self, const CallOptions& options, Prepare& prepare) {
    applyCallOptions(context_, options);
    reader_ = prepare(&context_, channel_->queue());
    reader_->StartCall();
    pending_ = std::move(self);
    reader_->Finish(&response_, &status_, this);
  }

  void complete(bool) override {
    // The queue thread keeps no reference: the last one may only drop on the UI thread.
    auto self = std::move(pending_);
    postToUiThread([self = std::move(self)] { self->completion_.settle(); });
  }

  CallCompletion& completion() { return completion_; }
  const grpc::Status& status() const { return status_; }
  const Response& response() const { return response_; }

 private:
  std::shared_ptr<CoreChannel> channel_;
  grpc::ClientContext context_;
  Response response_;
  grpc::Status status_;
  std::unique_ptr<grpc::ClientAsyncResponseReader<Response>> reader_;
  std::shared_ptr<UnaryCall> pending_;
  CallCompletion completion_;
};

template <class Response>
class StreamCall final : public CompletionTag {
 public:
  StreamCall(std::shared_ptr<CoreChannel> channel, foundation::StreamHandlers<Response> handlers)
      : channel_(std::move(channel)), handlers_(std::move(handlers)) {}

  template <class Prepare>
  void begin(std::shared_ptr<StreamCall> self, const CallOptions& options, Prepare& prepare) {
    applyCallOptions(context_, options);
    reader_ = prepare(&context_, channel_->queue());
    phase_ = Phase::starting;
    pending_ = std::move(self);
    reader_->StartCall(this);
  }

  // UI thread: nothing more is delivered; the call ends on the core's side too.
  void cancel() {
    cancelled_ = true;
    context_.TryCancel();
  }

  void complete(bool ok) override {
    switch (phase_) {
      case Phase::starting:
      case Phase::reading:
        if (!ok) {
          phase_ = Phase::finishing;
          reader_->Finish(&status_, this);
          return;
        }
        if (phase_ == Phase::reading) {
          postToUiThread([self = pending_, message = incoming_] { self->deliver(message); });
        }
        phase_ = Phase::reading;
        reader_->Read(&incoming_, this);
        return;
      case Phase::finishing: {
        auto self = std::move(pending_);
        postToUiThread([self = std::move(self)] { self->deliverEnd(); });
        return;
      }
    }
  }

 private:
  enum class Phase { starting, reading, finishing };

  void deliver(const Response& message) {
    if (!cancelled_ && handlers_.onData) handlers_.onData(message);
  }
  void deliverEnd() {
    if (cancelled_) return;
    cancelled_ = true;
    if (status_.ok()) {
      if (handlers_.onDone) handlers_.onDone();
    } else if (handlers_.onError) {
      handlers_.onError(std::make_exception_ptr(grpcErrorOf(status_)));
    }
  }

  std::shared_ptr<CoreChannel> channel_;
  grpc::ClientContext context_;
  std::unique_ptr<grpc::ClientAsyncReader<Response>> reader_;
  Response incoming_;
  grpc::Status status_;
  Phase phase_ = Phase::starting;
  std::shared_ptr<StreamCall> pending_;
  // UI thread only.
  foundation::StreamHandlers<Response> handlers_;
  bool cancelled_ = false;
};

}  // namespace detail

// A unary call: `prepare(context, queue)` makes the call's reader (a stub's PrepareAsync method).
// The task ends with the response, or throws GrpcError.
template <class Response, class Prepare>
QCoro::Task<Response> unaryCall(std::shared_ptr<CoreChannel> channel, CallOptions options,
                                Prepare prepare) {
  auto call = std::make_shared<detail::UnaryCall<Response>>(channel);
  call->begin(call, options, prepare);
  co_await call->completion().wait();
  if (!call->status().ok()) throw detail::grpcErrorOf(call->status());
  co_return Response(call->response());
}

// A server stream, started when listened to; its subscription cancels the call. A status other
// than OK ends it with a GrpcError.
template <class Response, class Prepare>
foundation::Stream<Response> serverStream(std::shared_ptr<CoreChannel> channel, CallOptions options,
                                          Prepare prepare) {
  return foundation::Stream<Response>(
      [channel, options, prepare](foundation::StreamHandlers<Response> handlers) mutable {
        auto call = std::make_shared<detail::StreamCall<Response>>(channel, std::move(handlers));
        call->begin(call, options, prepare);
        std::weak_ptr<detail::StreamCall<Response>> weak = call;
        return foundation::Subscription([weak] {
          if (auto live = weak.lock()) live->cancel();
        });
      });
}

}  // namespace vesk::core
