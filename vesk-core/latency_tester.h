#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "socket_util.h"

namespace vesk::standin_core {

// Delay reported for an outbound whose server could not be reached.
inline constexpr int kFailedDelay = 65535;

struct LatencyTarget {
  std::string tag;
  std::string host;
  std::uint16_t port = 0;
};

struct LatencyResult {
  std::string tag;
  int delayMs = kFailedDelay;  // 1 to 64999 when measured
  std::chrono::system_clock::time_point at;
};

// Latency tests on one thread: a TCP connect to each target through a pool of at most `parallel`
// connects in flight, so a test of thousands of outbounds holds a bounded number of descriptors.
// The delay is taken when the connect completes. A test asked for while one that covers all its
// targets is under way joins that one instead of starting another.
class LatencyTester {
 public:
  // Receives results as they come, on the tester's thread, with `ended` set when they finish a
  // test. It should hand them on and return: the pool waits meanwhile.
  using Report = std::function<void(std::vector<LatencyResult> results, bool ended)>;

  LatencyTester(std::size_t parallel, std::chrono::milliseconds timeout, Report report);
  ~LatencyTester();
  LatencyTester(const LatencyTester&) = delete;
  LatencyTester& operator=(const LatencyTester&) = delete;

  // Queues a test of `targets` (each tag once); false when it joined a test under way.
  bool test(std::vector<LatencyTarget> targets);
  // Drops what is queued and in flight, and waits for the thread; no report follows.
  void stop();

 private:
  struct Test {
    std::unordered_set<std::string> tags;
    std::size_t left = 0;
  };
  struct Queued {
    std::uint64_t test;
    LatencyTarget target;
  };

  void run(std::stop_token stop);

  const std::size_t parallel_;
  const std::chrono::milliseconds timeout_;
  const Report report_;
  WakeFd wake_;
  std::mutex mutex_;  // guards what follows
  std::uint64_t lastTest_ = 0;
  std::map<std::uint64_t, Test> tests_;
  std::deque<Queued> queue_;
  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace vesk::standin_core
