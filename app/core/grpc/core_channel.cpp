#include "core/grpc/core_channel.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vesk::core {

void postToUiThread(std::function<void()> work) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

namespace {

// Each channel keeps its connections to itself. Shared ones would let a probe that found no core
// hold the next channel in its reconnect back-off just after the core came up.
grpc::ChannelArguments ownConnections() {
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return arguments;
}

}  // namespace

CoreChannel::CoreChannel(const std::string& host, int port)
    : target_(host + ":" + std::to_string(port)),
      channel_(
          grpc::CreateCustomChannel(target_, grpc::InsecureChannelCredentials(), ownConnections())),
      queue_(std::make_shared<grpc::CompletionQueue>()) {
  thread_ = std::thread([queue = queue_] {
    void* tag = nullptr;
    bool ok = false;
    while (queue->Next(&tag, &ok)) static_cast<CompletionTag*>(tag)->complete(ok);
  });
}

CoreChannel::~CoreChannel() {
  queue_->Shutdown();
  // Only when the app is gone can the last reference drop on the queue's own thread.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

std::shared_ptr<CoreChannel> openCoreChannel(const std::string& host, int port) {
  return std::make_shared<CoreChannel>(host, port);
}

}  // namespace vesk::core
