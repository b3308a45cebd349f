/*
 * Opens TCP listeners on loopback and drains them from one background thread, so that a client can
 * time a connect. The constructor starts the thread only once all sockets listen, on its own copy
 * of the descriptors. The lookups read addresses recorded at construction.
 */
#include "support/loopback_servers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vesk::bench {
namespace {

// A socket bound to a port of the system's choice on 127.0.0.1; `address` receives where.
int bindLoopback(int flags, sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  address = sockaddr_in{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (fd < 0) throw std::runtime_error("cannot make a socket");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind on loopback");
  }
  // Binding to port 0 left the choice to the system, so the real port is read back here.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return fd;
}

}  // namespace

LoopbackServers::LoopbackServers(int count) {
  for (int i = 0; i < count; ++i) {
    sockaddr_in address{};
    const int fd = bindLoopback(SOCK_NONBLOCK, address);
    fds_.push_back(fd);
    if (::listen(fd, 4096) != 0) throw std::runtime_error("cannot listen on loopback");
    addresses_.push_back(address);
  }
  thread_ = std::jthread([fds = fds_](const std::stop_token& stop) {
    std::vector<pollfd> polled;
    polled.reserve(fds.size());
    for (const int fd : fds) polled.push_back({fd, POLLIN, 0});
    while (!stop.stop_requested()) {
      // The 20 ms timeout bounds how long a stop request waits while no client connects.
      if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
      for (const auto& entry : polled) {
        if (entry.revents == 0) continue;
        // Empties the queue: the listeners are non-blocking, so accept4 fails once nothing waits
        // instead of holding the thread here.
        for (int client; (client = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
          ::close(client);
      }
    }
  });
}

LoopbackServers::~LoopbackServers() {
  // The thread polls these descriptors, so it must end before they are closed and their numbers
  // can be reused.
  thread_.request_stop();
  thread_.join();
  for (const int fd : fds_) ::close(fd);
}

const sockaddr_in& LoopbackServers::address(int index) const {
  // Wraps around: with 8 listeners, index 9 gives the second one.
  return addresses_[static_cast<std::size_t>(index) % addresses_.size()];
}

std::uint16_t LoopbackServers::port(int index) const { return ntohs(address(index).sin_port); }

std::vector<std::uint16_t> LoopbackServers::ports() const {
  std::vector<std::uint16_t> ports;
  ports.reserve(addresses_.size());
  for (const auto& address : addresses_) ports.push_back(ntohs(address.sin_port));
  return ports;
}

std::uint16_t freeLoopbackPort() {
  sockaddr_in address{};
  ::close(bindLoopback(0, address));
  return ntohs(address.sin_port);
}

}  // namespace vesk::bench
