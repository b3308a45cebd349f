#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vesk::bench {

// Listeners on loopback with room in their queues, for latency tests to reach: one thread takes
// every connection and closes it at once.
class LoopbackServers {
 public:
  explicit LoopbackServers(int count = 8);
  ~LoopbackServers();
  LoopbackServers(const LoopbackServers&) = delete;
  LoopbackServers& operator=(const LoopbackServers&) = delete;

  // The listener for the `index`th outbound, taken in turn.
  const sockaddr_in& address(int index) const;
  std::uint16_t port(int index) const;
  std::vector<std::uint16_t> ports() const;

 private:
  std::vector<int> fds_;
  std::vector<sockaddr_in> addresses_;
  std::jthread thread_;
};

// A loopback port that was free a moment ago, for a core of the bench's own.
std::uint16_t freeLoopbackPort();

}  // namespace vesk::bench
