#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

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

// Opens a TCP connection to every target at once and reports each as it completes (or fails, or
// `timeout` passes). Returns when all are reported or `stop` is requested.
void measureLatency(const std::vector<LatencyTarget>& targets, std::chrono::milliseconds timeout,
                    std::stop_token stop, const std::function<void(const LatencyResult&)>& report);

}  // namespace vesk::standin_core
