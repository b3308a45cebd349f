#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vesk::standin_core {

// A broadcast of items to every open subscription, each with its own queue, so a slow reader
// misses nothing and a fast writer never waits for readers. Closing ends every subscription
// once its queue is drained.
template <class T>
class Channel {
 public:
  enum class Wait { item, timeout, closed };

  class Subscription {
   public:
    // The next item, or why there is none: the channel closed, or `timeout` passed.
    Wait next(std::chrono::milliseconds timeout, T& item) {
      std::unique_lock lock(shared_->mutex);
      shared_->changed.wait_for(lock, timeout, [&] { return !queue_.empty() || closed_; });
      if (!queue_.empty()) {
        item = std::move(queue_.front());
        queue_.pop_front();
        return Wait::item;
      }
      return closed_ ? Wait::closed : Wait::timeout;
    }

   private:
    friend class Channel;
    struct Shared {
      std::mutex mutex;
      std::condition_variable changed;
    };
    explicit Subscription(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    std::shared_ptr<Shared> shared_;
    std::deque<T> queue_;
    bool closed_ = false;
  };

  Channel() : shared_(std::make_shared<typename Subscription::Shared>()) {}
  ~Channel() { close(); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // A new subscription; `first`, when given, is its first item.
  std::shared_ptr<Subscription> subscribe(std::optional<T> first = std::nullopt) {
    std::shared_ptr<Subscription> subscription(new Subscription(shared_));
    std::lock_guard lock(shared_->mutex);
    if (first) subscription->queue_.push_back(std::move(*first));
    subscription->closed_ = closed_;
    if (!closed_) subscribers_.push_back(subscription);
    return subscription;
  }

  void publish(const T& item) {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : subscribers_) {
      if (auto subscription = weak.lock()) subscription->queue_.push_back(item);
    }
    shared_->changed.notify_all();
  }

  void close() {
    std::lock_guard lock(shared_->mutex);
    closed_ = true;
    for (const auto& weak : subscribers_) {
      if (auto subscription = weak.lock()) subscription->closed_ = true;
    }
    subscribers_.clear();
    shared_->changed.notify_all();
  }

 private:
  std::shared_ptr<typename Subscription::Shared> shared_;
  std::vector<std::weak_ptr<Subscription>> subscribers_;
  bool closed_ = false;
};

}  // namespace vesk::standin_core
