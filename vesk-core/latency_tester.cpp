#include "latency_tester.h"

#include <algorithm>
#include <cerrno>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include "socket_util.h"

namespace vesk::standin_core {
namespace {

using Clock = std::chrono::steady_clock;

struct Attempt {
  const LatencyTarget* target;
  UniqueFd fd;
  Clock::time_point started;
};

int measured(Clock::time_point started) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  return static_cast<int>(std::clamp<long long>(ms, 1, 64999));
}

// Starts a non-blocking connect; an empty fd means it failed at once.
UniqueFd startConnect(const LatencyTarget& target) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(target.port);
  if (getaddrinfo(target.host.c_str(), service.c_str(), &hints, &found) != 0) return {};
  UniqueFd fd(socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     found->ai_protocol));
  const bool started =
      fd && (connect(fd.get(), found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS);
  freeaddrinfo(found);
  return started ? std::move(fd) : UniqueFd();
}

}  // namespace

void measureLatency(const std::vector<LatencyTarget>& targets, std::chrono::milliseconds timeout,
                    std::stop_token stop, const std::function<void(const LatencyResult&)>& report) {
  auto done = [&](const LatencyTarget& target, int delay) {
    report(LatencyResult{target.tag, delay, std::chrono::system_clock::now()});
  };
  std::vector<Attempt> pending;
  for (const auto& target : targets) {
    if (stop.stop_requested()) return;  // resolving a name may block for a while
    const auto started = Clock::now();
    UniqueFd fd = startConnect(target);
    if (!fd) {
      done(target, kFailedDelay);
      continue;
    }
    pending.push_back(Attempt{&target, std::move(fd), started});
  }
  const auto deadline = Clock::now() + timeout;
  while (!pending.empty() && !stop.stop_requested() && Clock::now() < deadline) {
    std::vector<pollfd> polled;
    for (const auto& attempt : pending) polled.push_back({attempt.fd.get(), POLLOUT, 0});
    if (poll(polled.data(), polled.size(), 100) <= 0) continue;
    for (std::size_t i = polled.size(); i-- > 0;) {
      if (polled[i].revents == 0) continue;
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(polled[i].fd, SOL_SOCKET, SO_ERROR, &error, &length);
      done(*pending[i].target, error == 0 ? measured(pending[i].started) : kFailedDelay);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (stop.stop_requested()) return;
  for (const auto& attempt : pending) done(*attempt.target, kFailedDelay);
}

}  // namespace vesk::standin_core
