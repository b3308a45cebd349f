#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <grpcpp/grpcpp.h>

namespace vesk::standin_core::testing {

// Reads a server stream on its own thread so a caller can wait for messages with a time-out.
template <class T>
class StreamReader {
 public:
  using Opener = std::function<std::unique_ptr<grpc::ClientReader<T>>(grpc::ClientContext&)>;
  // A message with the time it was read off the stream.
  struct Arrival {
    std::chrono::steady_clock::time_point at;
    T message;
  };

  StreamReader(std::unique_ptr<grpc::ClientContext> context, const Opener& open)
      : context_(std::move(context)) {
    reader_ = open(*context_);
    thread_ = std::thread([this] {
      T message;
      while (reader_->Read(&message)) {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::chrono::steady_clock::now(), message});
        changed_.notify_all();
      }
      const grpc::Status status = reader_->Finish();
      std::lock_guard lock(mutex_);
      status_ = status;
      changed_.notify_all();
    });
  }
  ~StreamReader() {
    cancel();
    thread_.join();
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // The next message and its time, or none when the stream ended or `timeout` passed.
  template <class Rep, class Period>
  std::optional<Arrival> nextArrival(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !queue_.empty() || status_; });
    if (queue_.empty()) return std::nullopt;
    Arrival arrival = std::move(queue_.front());
    queue_.pop_front();
    return arrival;
  }
  // The next message, or none when the stream ended or `timeout` passed.
  std::optional<T> next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto arrival = nextArrival(timeout);
    if (!arrival) return std::nullopt;
    return std::move(arrival->message);
  }
  // The first message from now on that `accept`s.
  std::optional<T> waitFor(const std::function<bool(const T&)>& accept,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto message = next(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (!message) return std::nullopt;
      if (accept(*message)) return message;
    }
    return std::nullopt;
  }
  // The stream's final status once it ended, or none when it is still open after `timeout`.
  std::optional<grpc::Status> finished(
      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return status_.has_value(); });
    return status_;
  }
  void cancel() { context_->TryCancel(); }

 private:
  std::unique_ptr<grpc::ClientContext> context_;
  std::unique_ptr<grpc::ClientReader<T>> reader_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Arrival> queue_;
  std::optional<grpc::Status> status_;
};

}  // namespace vesk::standin_core::testing
