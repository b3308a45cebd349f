/*
 * Measures how long TCP connects take, many at once on one thread. Callers queue targets under
 * mutex_ and wake the thread, which starts non-blocking connects up to the parallel limit, polls
 * them and reports finished ones in groups. Each result carries the number of its test, whose
 * count of open targets tells when the test has ended.
 */
#include "latency_tester.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace vesk::standin_core {
namespace {

using Clock = std::chrono::steady_clock;

// The longest a poll sleeps, in case the wake descriptor could not be made.
constexpr int kLongestWaitMs = 1000;

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// A numeric address as it stands; a name through the resolver, which may block for a while.
std::optional<Address> resolve(const std::string& host) {
  Address out;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
  // Numeric addresses are tried first, so they never reach the resolver.
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    out.length = sizeof *v4;
    return out;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    out.length = sizeof *v6;
    return out;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  // Only the first address found is used; sockaddr_storage has room for either family.
  std::memcpy(&out.storage, found->ai_addr, found->ai_addrlen);
  out.length = found->ai_addrlen;
  freeaddrinfo(found);
  return out;
}

// The port is set on a copy of the looked-up address, so one lookup serves several ports of a
// host.
void setPort(Address& address, std::uint16_t port) {
  if (address.storage.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
  }
}

int measured(Clock::duration taken) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(taken).count();
  // A connect of 0.4 ms is cut to 0 and reported as 1; the upper bound caps longer times at 64999.
  return static_cast<int>(std::clamp<long long>(ms, 1, 64999));
}

}  // namespace

// At least one connect is allowed, since with zero the queue would never move. The thread may be
// running before the constructor returns.
LatencyTester::LatencyTester(std::size_t parallel, std::chrono::milliseconds timeout, Report report)
    : parallel_(std::max<std::size_t>(parallel, 1)),
      timeout_(timeout),
      report_(std::move(report)),
      thread_([this](std::stop_token stop) { run(stop); }) {}

LatencyTester::~LatencyTester() { stop(); }

bool LatencyTester::test(std::vector<LatencyTarget> targets) {
  // An empty test is not registered: no result would ever count it down, so it would never end.
  if (targets.empty()) return true;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, running] : tests_) {
      // One running test must hold all the tags: with a, b and c under way, a request for a and b
      // joins, while one for a and d starts a new test. Tags already measured count until the
      // whole test ends.
      const bool covered = std::ranges::all_of(
          targets, [&](const LatencyTarget& target) { return running.tags.contains(target.tag); });
      if (covered) return false;
    }
    const std::uint64_t id = ++lastTest_;
    Test& test = tests_[id];
    test.left = targets.size();
    for (auto& target : targets) {
      test.tags.insert(target.tag);
      queue_.push_back(Queued{id, std::move(target)});
    }
  }
  wake_.wake();
  return true;
}

void LatencyTester::stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    wake_.wake();
    thread_.join();
  }
  std::lock_guard lock(mutex_);
  // Cleared after the join, when the thread no longer uses them; what was still queued is dropped
  // without a report.
  queue_.clear();
  tests_.clear();
}

void LatencyTester::run(std::stop_token stop) {
  struct Attempt {
    std::uint64_t test;
    LatencyTarget target;
    UniqueFd fd;
    Clock::time_point started;
  };
  std::vector<Attempt> flying;
  std::vector<std::pair<std::uint64_t, LatencyResult>> done;
  // Names looked up once for the tests under way; forgotten when the tester falls idle.
  std::unordered_map<std::string, std::optional<Address>> addresses;
  std::vector<pollfd> polled;

  auto finish = [&](std::uint64_t test, std::string tag, int delay,
                    std::chrono::system_clock::time_point at) {
    done.emplace_back(test, LatencyResult{std::move(tag), delay, at});
  };
  // Hands the results on, with whether they finished a test.
  auto deliver = [&] {
    if (done.empty()) return;
    std::vector<LatencyResult> results;
    results.reserve(done.size());
    bool ended = false;
    {
      std::lock_guard lock(mutex_);
      for (auto& [test, result] : done) {
        const auto found = tests_.find(test);
        // Erasing the finished test lets the same targets be tested again.
        if (found != tests_.end() && --found->second.left == 0) {
          tests_.erase(found);
          ended = true;
        }
        results.push_back(std::move(result));
      }
    }
    done.clear();
    // Called with mutex_ released, so the receiver may take its own locks or ask for another test.
    report_(std::move(results), ended);
  };

  while (!stop.stop_requested()) {
    std::vector<Queued> taken;
    {
      std::lock_guard lock(mutex_);
      // With a limit of 64 and 60 in flight, 4 are taken; the others wait in the queue.
      while (flying.size() + taken.size() < parallel_ && !queue_.empty()) {
        taken.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      if (queue_.empty() && flying.empty() && taken.empty()) addresses.clear();
    }
    for (auto& queued : taken) {
      // Checked before each target because a lookup may block; a stop then waits for one name at
      // most.
      if (stop.stop_requested()) return;
      auto known = addresses.find(queued.target.host);
      // Failures are remembered too, so a name that does not resolve is looked up once and not for
      // each target.
      if (known == addresses.end())
        known = addresses.emplace(queued.target.host, resolve(queued.target.host)).first;
      if (!known->second) {
        finish(queued.test, std::move(queued.target.tag), kFailedDelay,
               std::chrono::system_clock::now());
        continue;
      }
      Address address = *known->second;
      setPort(address, queued.target.port);
      UniqueFd fd(socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      // The clock starts after the lookup, so the delay covers the connect alone.
      const auto started = Clock::now();
      const int connected =
          fd ? connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                       address.length)
             : -1;
      if (connected == 0) {
        finish(queued.test, std::move(queued.target.tag), measured(Clock::now() - started),
               std::chrono::system_clock::now());
      } else if (!fd || errno != EINPROGRESS) {
        finish(queued.test, std::move(queued.target.tag), kFailedDelay,
               std::chrono::system_clock::now());
      } else {
        flying.push_back(Attempt{queued.test, std::move(queued.target), std::move(fd), started});
      }
    }

    // Slot 0 is the wake descriptor, which shifts the attempt at index i to slot i + 1.
    polled.assign(1, pollfd{wake_.get(), POLLIN, 0});
    int waitMs = flying.empty() && wake_.get() >= 0 ? -1 : kLongestWaitMs;
    for (const auto& attempt : flying) {
      polled.push_back(pollfd{attempt.fd.get(), POLLOUT, 0});
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(attempt.started + timeout_ - Clock::now());
      waitMs = std::min(waitMs, static_cast<int>(std::max<long long>(left.count(), 0)));
    }
    // Targets that finished without a wait are reported now, though the sockets in flight still
    // get a look.
    if (!done.empty()) waitMs = 0;
    const int ready = poll(polled.data(), polled.size(), waitMs);
    // One reading of the clock for everything that completed: the time of completion, not of
    // whenever the results get looked at.
    const auto now = Clock::now();
    const auto wallNow = std::chrono::system_clock::now();
    if (stop.stop_requested()) return;
    // Left undrained, the descriptor would stay readable and each poll would return at once.
    if (ready > 0 && polled[0].revents != 0) wake_.drain();

    std::size_t kept = 0;
    for (std::size_t i = 0; i < flying.size(); ++i) {
      Attempt& attempt = flying[i];
      const short events = ready > 0 ? polled[i + 1].revents : 0;
      // A socket reports an event when its connect succeeds and when it fails; SO_ERROR tells the
      // two apart. Events are looked at before the timeout, so a connect seen to complete late
      // still counts.
      if (events != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(attempt.fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
        finish(attempt.test, std::move(attempt.target.tag),
               error == 0 ? measured(now - attempt.started) : kFailedDelay, wallNow);
      } else if (now - attempt.started >= timeout_) {
        finish(attempt.test, std::move(attempt.target.tag), kFailedDelay, wallNow);
      } else {
        // Unfinished attempts move down over finished ones in order: of three with the second
        // done, the third moves to index 1 and kept ends at 2. The erase below drops the tail, and
        // UniqueFd closes the finished sockets.
        if (kept != i) flying[kept] = std::move(attempt);
        ++kept;
      }
    }
    flying.erase(flying.begin() + static_cast<std::ptrdiff_t>(kept), flying.end());
    deliver();
  }
}

}  // namespace vesk::standin_core
