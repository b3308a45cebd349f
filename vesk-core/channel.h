#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::standin_core {

// A broadcast of items to every open subscription. Each subscription holds at most `capacity`
// items and drops its oldest when a new one comes, so a reader that never reads costs a bounded
// amount and a writer never waits for readers. A capacity of one makes a stream of state: a slow
// reader skips to the newest value. Items are shared, not copied, between subscriptions.
// Closing ends every subscription once what it holds is read.
template <class T>
class Channel {
 public:
  using Item = std::shared_ptr<const T>;
  enum class Wait { item, timeout, closed };

  class Subscription {
   public:
    // The next item, or why there is none: the channel closed, or `timeout` passed.
    Wait next(std::chrono::milliseconds timeout, Item& item) {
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
    Subscription(std::shared_ptr<Shared> shared, std::size_t capacity)
        : shared_(std::move(shared)), capacity_(capacity) {}

    void push(Item item) {
      if (queue_.size() == capacity_) queue_.pop_front();
      queue_.push_back(std::move(item));
    }

    std::shared_ptr<Shared> shared_;
    std::size_t capacity_;
    std::deque<Item> queue_;
    bool closed_ = false;
  };

  explicit Channel(std::size_t capacity)
      : capacity_(capacity), shared_(std::make_shared<typename Subscription::Shared>()) {}
  ~Channel() { close(); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // A new subscription; `first`, when given, is its first item.
  std::shared_ptr<Subscription> subscribe(Item first = nullptr) {
    std::shared_ptr<Subscription> subscription(new Subscription(shared_, capacity_));
    std::lock_guard lock(shared_->mutex);
    if (first) subscription->push(std::move(first));
    subscription->closed_ = closed_;
    if (!closed_) subscribers_.push_back(subscription);
    return subscription;
  }
  std::shared_ptr<Subscription> subscribe(T first) {
    return subscribe(std::make_shared<const T>(std::move(first)));
  }

  void publish(Item item) {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : subscribers_) {
      if (auto subscription = weak.lock()) subscription->push(item);
    }
    shared_->changed.notify_all();
  }
  void publish(T item) { publish(std::make_shared<const T>(std::move(item))); }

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
  std::size_t capacity_;
  std::shared_ptr<typename Subscription::Shared> shared_;
  std::vector<std::weak_ptr<Subscription>> subscribers_;
  bool closed_ = false;
};

}  // namespace vesk::standin_core
