#pragma once

#include <chrono>
#include <vector>

namespace vesk::bench {

using Clock = std::chrono::steady_clock;

double millis(Clock::duration duration);
double millisSince(Clock::time_point start);

// The sample at `p` (0 to 1) of the sorted samples; 1 is the largest.
double percentile(std::vector<double> samples, double p);
// The middle sample (the upper one of an even count).
double median(std::vector<double> samples);
double worst(const std::vector<double>& samples);

}  // namespace vesk::bench
