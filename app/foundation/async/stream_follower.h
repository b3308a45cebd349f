#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "async/stream.h"
#include "async/subscription.h"

namespace vesk::foundation {

// What an owner does as it follows a stream. Each handler gets the owner; none runs once the
// owner is gone.
template <class Owner, class T>
struct StreamFollower {
  // A value. When it throws, the stream ends with that error: the source is cancelled and
  // `onError` gets it.
  std::function<void(Owner&, const T&)> onData;
  std::function<void(Owner&, std::exception_ptr)> onError;
  // The source ended normally.
  std::function<void(Owner&)> onDone;
  // The subscription was cancelled before the source ended normally (after an error included).
  std::function<void(Owner&)> onCancel;
};

namespace detail {

template <class Owner, class T>
class FollowedStream : public std::enable_shared_from_this<FollowedStream<Owner, T>> {
 public:
  FollowedStream(std::weak_ptr<Owner> owner, StreamFollower<Owner, T> follower)
      : owner_(std::move(owner)), follower_(std::move(follower)) {}

  void start(const Stream<T>& stream) {
    std::weak_ptr<FollowedStream> weak = this->shared_from_this();
    auto source = stream.listen(
        [weak](const T& value) {
          if (auto self = weak.lock()) self->data(value);
        },
        [weak](std::exception_ptr error) {
          if (auto self = weak.lock()) self->fail(std::move(error));
        },
        [weak] {
          if (auto self = weak.lock()) self->done();
        });
    // A source that ended while it was being listened to has nothing left to cancel.
    if (ended_) return;
    source_ = std::move(source);
  }

  void cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (!completed_) withOwner(follower_.onCancel);
    source_.cancel();
  }

 private:
  void data(const T& value) {
    if (ended_ || !follower_.onData) return;
    auto owner = owner_.lock();
    if (!owner) return;
    std::exception_ptr failure;
    try {
      follower_.onData(*owner, value);
    } catch (...) {
      // The stream's error channel carries it, as a failing source would.
      failure = std::current_exception();
    }
    if (!failure) return;
    source_.cancel();
    fail(std::move(failure));
  }

  void fail(std::exception_ptr error) {
    if (ended_) return;
    ended_ = true;
    if (!follower_.onError) return;
    if (auto owner = owner_.lock()) follower_.onError(*owner, std::move(error));
  }

  void done() {
    if (ended_) return;
    ended_ = true;
    completed_ = true;
    withOwner(follower_.onDone);
  }

  void withOwner(const std::function<void(Owner&)>& handler) {
    if (!handler) return;
    if (auto owner = owner_.lock()) handler(*owner);
  }

  std::weak_ptr<Owner> owner_;
  StreamFollower<Owner, T> follower_;
  Subscription source_;
  bool ended_ = false;
  bool completed_ = false;
  bool cancelled_ = false;
};

}  // namespace detail

// Follows `stream` for `owner`, which it holds weakly, and keeps the bookkeeping of the stream's
// end. The returned subscription stops it (running `onCancel` unless the source had completed).
template <class Owner, class T>
Subscription followStream(std::weak_ptr<Owner> owner, const Stream<T>& stream,
                          StreamFollower<Owner, T> follower) {
  auto followed =
      std::make_shared<detail::FollowedStream<Owner, T>>(std::move(owner), std::move(follower));
  followed->start(stream);
  return Subscription([followed] { followed->cancel(); });
}

}  // namespace vesk::foundation
