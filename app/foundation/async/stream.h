/*
 * Carries values, errors and an end from a source to callbacks. A Stream is just a copyable listen
 * function: nothing happens until listen(), and each call runs that function anew.
 * StreamController is the source side, and its streams reach its State through weak pointers, so a
 * stream that outlives its controller simply ends. Whoever listens must keep the returned
 * Subscription, since destroying it stops delivery.
 */
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "async/subscription.h"

namespace vesk::foundation {

// What a listener of a stream is told.
template <class T>
struct StreamHandlers {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

// A source of values over time. Listening starts delivery; the returned subscription stops it.
// Everything runs on the UI thread.
template <class T>
class Stream {
 public:
  using ListenFn = std::function<Subscription(StreamHandlers<T>)>;

  Stream() = default;
  explicit Stream(ListenFn listen) : listen_(std::move(listen)) {}

  Subscription listen(std::function<void(const T&)> onData,
                      std::function<void(std::exception_ptr)> onError = {},
                      std::function<void()> onDone = {}) const {
    // A default-constructed stream behaves as one that has ended: onDone runs inside listen(),
    // before the caller has its Subscription.
    if (!listen_) {
      if (onDone) onDone();
      return {};
    }
    return listen_(StreamHandlers<T>{std::move(onData), std::move(onError), std::move(onDone)});
  }

  bool valid() const { return static_cast<bool>(listen_); }

  // A stream that delivers `mapper` of each value.
  template <class Fn>
  auto map(Fn mapper) const -> Stream<std::invoke_result_t<Fn, const T&>> {
    using U = std::invoke_result_t<Fn, const T&>;
    // Copies the listen function and not `this`, so the mapped stream may outlive the one it came
    // from.
    auto source = listen_;
    return Stream<U>([source, mapper](StreamHandlers<U> out) -> Subscription {
      if (!source) {
        if (out.onDone) out.onDone();
        return {};
      }
      auto onData = out.onData;
      // The mapper runs once per value and listener, and not at all when onData is empty; errors
      // and the end pass through unchanged.
      return source(StreamHandlers<T>{[onData, mapper](const T& value) {
                                        if (onData) onData(mapper(value));
                                      },
                                      out.onError, out.onDone});
    });
  }

  // A stream of one value, then done.
  static Stream single(T value) {
    return Stream([value](StreamHandlers<T> out) -> Subscription {
      if (out.onData) out.onData(value);
      if (out.onDone) out.onDone();
      return {};
    });
  }

 private:
  ListenFn listen_;
};

// A broadcast source: every listener gets the values added after it started listening.
template <class T>
class StreamController {
 public:
  StreamController() : state_(std::make_shared<State>()) {}
  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;
  ~StreamController() { close(); }

  void add(const T& value) {
    // Loops over a copy, because a handler may listen or cancel and so change the list. If the
    // first of two listeners cancels the second during add(), the copy still holds both, but the
    // second is inactive and is skipped. One that joins midway gets the next value.
    for (auto& entry : snapshot())
      if (entry->active && entry->handlers.onData) entry->handlers.onData(value);
  }
  void addError(std::exception_ptr error) {
    for (auto& entry : snapshot())
      if (entry->active && entry->handlers.onError) entry->handlers.onError(error);
  }
  void close() {
    if (state_->closed) return;
    // Set before the handlers run: a nested close() returns at once, and a listen from within
    // onDone ends immediately and is not added to the list.
    state_->closed = true;
    for (auto& entry : snapshot()) {
      if (entry->active && entry->handlers.onDone) entry->handlers.onDone();
      entry->active = false;
    }
    state_->entries.clear();
  }
  bool hasListener() const { return !state_->entries.empty(); }

  // Called when the first listener arrives and when the last one leaves.
  void onListen(std::function<void()> fn) { state_->onListen = std::move(fn); }
  void onCancel(std::function<void()> fn) { state_->onCancel = std::move(fn); }

  Stream<T> stream() const {
    std::weak_ptr<State> weak = state_;
    return Stream<T>([weak](StreamHandlers<T> handlers) -> Subscription {
      auto state = weak.lock();
      if (!state || state->closed) {
        if (handlers.onDone) handlers.onDone();
        return {};
      }
      auto entry = std::make_shared<Entry>(Entry{std::move(handlers), true});
      state->entries.push_back(entry);
      // The entry is already in the list, so a value added from within onListen reaches this first
      // listener.
      if (state->entries.size() == 1 && state->onListen) state->onListen();
      return Subscription([weak, entry] {
        // Cleared first because a snapshot being walked may still hold this entry.
        entry->active = false;
        auto state = weak.lock();
        if (!state) return;
        std::erase(state->entries, entry);
        // Closing empties the list too, so the closed test keeps a later cancel from reporting a
        // last listener that left.
        if (state->entries.empty() && !state->closed && state->onCancel) state->onCancel();
      });
    });
  }

 private:
  struct Entry {
    StreamHandlers<T> handlers;
    bool active;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
    std::function<void()> onListen;
    std::function<void()> onCancel;
    bool closed = false;
  };
  std::vector<std::shared_ptr<Entry>> snapshot() const { return state_->entries; }

  std::shared_ptr<State> state_;
};

}  // namespace vesk::foundation
