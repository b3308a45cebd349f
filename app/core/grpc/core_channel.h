#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <grpcpp/grpcpp.h>

namespace vesk::core {

// One completion on a channel's queue. `complete` runs on the queue's thread and must hand
// anything the app sees to the UI thread.
class CompletionTag {
 public:
  virtual ~CompletionTag() = default;
  virtual void complete(bool ok) = 0;
};

// Runs `work` on the UI thread's event loop.
void postToUiThread(std::function<void()> work);

// A plain-text HTTP/2 channel to the core with its own completion queue and the thread that
// drains it. Every call keeps its channel alive until its last completion reached the UI thread,
// so the queue is empty by the time the channel goes.
class CoreChannel {
 public:
  CoreChannel(const std::string& host, int port);
  ~CoreChannel();
  CoreChannel(const CoreChannel&) = delete;
  CoreChannel& operator=(const CoreChannel&) = delete;

  const std::string& target() const { return target_; }
  const std::shared_ptr<grpc::Channel>& channel() const { return channel_; }
  grpc::CompletionQueue* queue() { return queue_.get(); }

 private:
  std::string target_;
  std::shared_ptr<grpc::Channel> channel_;
  // Shared with the draining thread, which may outlive the channel when the app is gone.
  std::shared_ptr<grpc::CompletionQueue> queue_;
  std::thread thread_;
};

// A channel to host:port without TLS, with connections of its own.
std::shared_ptr<CoreChannel> openCoreChannel(const std::string& host, int port);

}  // namespace vesk::core
