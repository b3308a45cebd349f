/*
 * Turns steady-clock durations into milliseconds and picks figures out of sample sets.
 */
#include "support/statistics.h"

#include <algorithm>

namespace vesk::bench {

double millis(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double millisSince(Clock::time_point start) { return millis(Clock::now() - start); }

// The samples must not be empty. With 4 samples, 0.5 gives index 2, and 1 gives index 4, which is
// held to 3.
double percentile(std::vector<double> samples, double p) {
  std::ranges::sort(samples);
  return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))];
}

double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }

double worst(const std::vector<double>& samples) { return *std::ranges::max_element(samples); }

}  // namespace vesk::bench
