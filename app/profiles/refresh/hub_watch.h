#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "clock/clock.h"
#include "ncore.pb.h"
#include "records/enum_names.h"

namespace vesk::profiles {

using namespace std::chrono_literals;

// How long the watch lets the location in use stay timed out before it re-tests every location,
// and how long it gives that re-test.
inline constexpr std::chrono::seconds kWatchWindow = 10s;
inline constexpr std::chrono::seconds kWatchRetest = 12s;
// A URL test delay from this value up is a time-out.
inline constexpr int kUrlTestTimeout = 65000;

// One location's latest URL test as the watch sees it.
struct UrlTestResult {
  // Milliseconds; 0 while the core has not set it.
  int testDelay = 0;
  std::optional<foundation::TimePoint> testedAt;

  bool timedOut() const { return testDelay >= kUrlTestTimeout; }
  bool answered() const { return testDelay >= 1 && testDelay < kUrlTestTimeout; }
  bool operator==(const UrlTestResult&) const = default;
};

// Every location once (by tag, the latest result of a tag), and the outbound each group uses.
struct UrlTestResults {
  std::vector<UrlTestResult> all;
  std::vector<UrlTestResult> inUse;
};

// Reads a set of groups: items whose tag holds "§hide§" are left out; the item a group has
// selected is in use; every item that is not a group is a location.
UrlTestResults readUrlTestResults(const std::vector<ncore::OutboundGroup>& groups);

VESK_ENUM(UrlTestWatchStep, none, reset, armWindow, retest, hubAnswered, confirm)

// The watch between two result sets: when the location in use timed out, whether the window and
// the re-test of every location run, and whether a verdict was reached.
struct HubWatchState {
  std::optional<foundation::TimePoint> windowStart;
  std::optional<foundation::TimePoint> retestStart;
  bool armed = false;
  int retestedCount = 0;
  bool verdictReached = false;

  void reset() { *this = HubWatchState{}; }
  void resetWithVerdict() {
    reset();
    verdictReached = true;
  }
  bool operator==(const HubWatchState&) const = default;
};

// The step a new result set leads to, at `now`; it changes `state`.
UrlTestWatchStep stepHubWatch(HubWatchState& state, const UrlTestResults& results,
                              foundation::TimePoint now);
// The step when the 10-second window's timer fires.
UrlTestWatchStep windowTimerStep(HubWatchState& state, foundation::TimePoint now);
// The step when the 12-second re-test's timer fires.
UrlTestWatchStep retestTimerStep(HubWatchState& state, foundation::TimePoint now);

}  // namespace vesk::profiles
