/*
 * Carries the outbound calls and live streams to the background client. The two tasks return the
 * core's own refusal as a result but log and rethrow a failed call. The group watchers do their
 * work when someone listens, hold the service only weakly, and end at once if it is gone or has no
 * background core. The statistics stream is opened directly by the call.
 */
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/service/core_service.h"

namespace vesk::core {

using foundation::Stream;
using foundation::StreamHandlers;
using foundation::Subscription;
using foundation::Unit;

namespace {

constexpr std::chrono::milliseconds kSelectDeadline{1000};

// A code other than OK becomes an error: the code's name, a space, then the core's message.
CoreResult responseResult(const ncommon::Response& answer) {
  if (answer.code() == ncommon::OK) return Unit{};
  return std::unexpected(ncommon::ResponseCode_Name(answer.code()) + " " + answer.message());
}

}  // namespace

QCoro::Task<CoreResult> CoreService::urlTestTask(std::string groupTag) {
  auto self = shared_from_this();
  logger_.debug("url test");
  try {
    ncore::UrlTestRequest request;
    request.set_tag(groupTag);
    auto client = clientHolder_.background();
    const ncommon::Response answer = co_await client->urlTest(request);
    co_return responseResult(answer);
  } catch (...) {
    logger_.error("error in url test: " + foundation::errorText(std::current_exception()));
    // Rethrown after the log line, so a caller must handle both an error result and an exception.
    throw;
  }
}

QCoro::Task<CoreResult> CoreService::selectOutboundTask(std::string groupTag,
                                                        std::string outboundTag) {
  auto self = shared_from_this();
  logger_.debug("selecting outbound");
  try {
    ncore::SelectOutboundRequest request;
    request.set_grouptag(groupTag);
    request.set_outboundtag(outboundTag);
    auto client = clientHolder_.background();
    const ncommon::Response answer =
        co_await client->selectOutbound(request, CoreCallOptions{.timeout = kSelectDeadline});
    co_return responseResult(answer);
  } catch (...) {
    logger_.error("error selecting outbound: " + foundation::errorText(std::current_exception()));
    throw;
  }
}

Stream<std::vector<ncore::OutboundGroup>> CoreService::watchActiveGroups() {
  using Groups = std::vector<ncore::OutboundGroup>;
  std::weak_ptr<CoreService> weak = weak_from_this();
  // The lambda runs for a listener, not when the stream is made, so the service and its core are
  // looked up at that time.
  return Stream<Groups>([weak](StreamHandlers<Groups> out) -> Subscription {
    auto self = weak.lock();
    if (!self) {
      if (out.onDone) out.onDone();
      return {};
    }
    self->logger_.info("watching active groups");
    // Checked before the cached groups are sent, so without a core a listener gets just the end
    // and not an old list.
    if (!self->clientHolder_.hasBackgroundCore()) {
      self->logger_.debug("core is not initialized, returning empty group stream");
      if (out.onDone) out.onDone();
      return {};
    }
    // A new listener sees the groups last seen at once.
    if (out.onData) out.onData(self->groups_);
    try {
      // Copied by itself so the message handler keeps only this callback and the weak reference;
      // an open stream does not keep the service alive.
      auto onData = out.onData;
      return self->clientHolder_.background()
          ->mainOutboundsInfo(ncommon::Empty())
          .listen(
              [weak, onData](const ncore::OutboundGroupList& list) {
                Groups items(list.items().begin(), list.items().end());
                // The cache is written before the listener hears of the list, so groups() read
                // inside its handler already matches. It is written even when there is no data
                // handler.
                if (auto live = weak.lock()) live->groups_ = items;
                if (onData) onData(items);
              },
              out.onError, out.onDone);
    } catch (...) {
      const auto error = std::current_exception();
      self->logger_.error("error watching active groups: " + foundation::errorText(error));
      if (out.onError) out.onError(error);
      return {};
    }
  });
}

Stream<std::optional<ncore::OutboundGroup>> CoreService::watchGroupFromCore() {
  using Group = std::optional<ncore::OutboundGroup>;
  std::weak_ptr<CoreService> weak = weak_from_this();
  return Stream<Group>([weak](StreamHandlers<Group> out) -> Subscription {
    auto self = weak.lock();
    if (!self) {
      if (out.onDone) out.onDone();
      return {};
    }
    self->logger_.debug("watching group");
    if (!self->clientHolder_.hasBackgroundCore()) {
      self->logger_.debug("core is not initialized, returning empty group stream");
      if (out.onDone) out.onDone();
      return {};
    }
    try {
      auto onData = out.onData;
      return self->clientHolder_.background()
          ->outboundsInfo(ncommon::Empty())
          .listen(
              [onData](const ncore::OutboundGroupList& list) {
                if (!onData) return;
                // An empty list is passed on as an empty optional, so a listener learns that no
                // group is live; from a list of three, just the first goes out. groups_ is left
                // untouched.
                onData(list.items().empty() ? Group() : Group(list.items(0)));
              },
              out.onError, out.onDone);
    } catch (...) {
      const auto error = std::current_exception();
      self->logger_.error("error watching group: " + foundation::errorText(error));
      if (out.onError) out.onError(error);
      return {};
    }
  });
}

Stream<ncore::SystemInfo> CoreService::watchStats() {
  logger_.debug("watching stats");
  try {
    // Opened at once, so a failure here is thrown to the caller, where the group watchers hand
    // theirs to onError.
    return clientHolder_.background()->getSystemInfoStream(ncommon::Empty());
  } catch (...) {
    logger_.error("error watching stats: " + foundation::errorText(std::current_exception()));
    throw;
  }
}

}  // namespace vesk::core
