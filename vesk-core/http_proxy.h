#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "socket_util.h"

namespace vesk::standin_core {

struct ProxyCounters {
  std::atomic<std::int64_t> uplink{0};    // bytes from clients to servers
  std::atomic<std::int64_t> downlink{0};  // bytes from servers to clients
  std::atomic<int> clients{0};            // open client connections
  std::atomic<int> upstreams{0};          // open server connections
};

// The plain HTTP proxy of the mixed port: CONNECT tunnels and absolute-URI requests, each
// connected directly to the server asked for. One thread per client connection, at most
// `maxClients` of them: a client beyond that is answered 503 and closed at once, so other local
// users cannot starve the process of descriptors or threads.
class HttpProxy {
 public:
  explicit HttpProxy(std::size_t maxClients) : maxClients_(maxClients) {}
  ~HttpProxy();
  HttpProxy(const HttpProxy&) = delete;
  HttpProxy& operator=(const HttpProxy&) = delete;

  std::expected<void, std::string> listen(const std::string& host, std::uint16_t port);
  // Closes the listener and every open connection, and waits for their threads.
  void stop();

  const ProxyCounters& counters() const { return counters_; }

 private:
  struct Worker {
    std::jthread thread;
    std::atomic<bool> done{false};
  };

  void acceptLoop(std::stop_token stop);
  // Waits `duration`, or less when stop() wakes the loop.
  void pause(std::chrono::milliseconds duration) const;
  void serve(UniqueFd client, std::stop_token stop);
  void relay(int client, int upstream);
  // Keeps `fd` known so stop() can break its blocking calls; false once stopping.
  bool track(int fd);
  void untrack(int fd);

  const std::size_t maxClients_;
  UniqueFd listener_;
  WakeFd wake_;
  std::jthread acceptor_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::size_t active_ = 0;  // client threads not yet done
  std::set<int> open_;
  std::list<std::unique_ptr<Worker>> workers_;
  ProxyCounters counters_;
};

}  // namespace vesk::standin_core
