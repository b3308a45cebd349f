/*
 * Condenses the core's outbound groups into URL-test results and runs the watch over them as a
 * state machine. A time-out of the location in use opens a window, the window's end starts a
 * re-test, and the re-test ends in a verdict or a new window. The functions change only the
 * HubWatchState they are given and return a step; the caller owns the timers and must carry that
 * step out.
 */
#include "profiles/refresh/hub_watch.h"

#include <algorithm>
#include <map>
#include <string>

namespace vesk::profiles {
namespace {

UrlTestResult resultOf(const ncore::OutboundInfo& item) {
  UrlTestResult result{.testDelay = item.urltestdelay()};
  // Without a test time testedAt stays empty, and stepHubWatch then never counts the result as
  // re-tested.
  if (item.has_urltesttime()) {
    const auto& time = item.urltesttime();
    // Nanoseconds are cut to whole microseconds: 2 s and 1,500 ns give 2,000,001.
    result.testedAt = foundation::TimePoint(std::chrono::microseconds(
        time.seconds() * 1'000'000 + static_cast<std::int64_t>(time.nanos() / 1000)));
  }
  return result;
}

}  // namespace

UrlTestResults readUrlTestResults(const std::vector<ncore::OutboundGroup>& groups) {
  UrlTestResults results;
  std::vector<std::string> order;
  std::map<std::string, UrlTestResult> locations;
  for (const auto& group : groups) {
    for (const auto& item : group.items()) {
      if (item.tag().find("§hide§") != std::string::npos) continue;
      // This stands before the group check so that a selected item which is itself a group still
      // counts as in use.
      if (item.tag() == group.selected()) results.inUse.push_back(resultOf(item));
      if (item.isgroup()) continue;
      // The map sorts by tag, so order keeps the sequence in which tags first appeared.
      if (!locations.contains(item.tag())) order.push_back(item.tag());
      locations[item.tag()] = resultOf(item);
    }
  }
  for (const auto& tag : order) results.all.push_back(locations[tag]);
  return results;
}

UrlTestWatchStep stepHubWatch(HubWatchState& state, const UrlTestResults& results,
                              foundation::TimePoint now) {
  // The empty check matters because all_of is true for an empty list, which would read as a
  // time-out.
  const bool inUseTimedOut =
      !results.inUse.empty() &&
      std::ranges::all_of(results.inUse, [](const auto& result) { return result.timedOut(); });
  if (!inUseTimedOut) {
    // Read before the reset clears both starts; the caller has a timer to cancel only if one was
    // set. The reset also lifts an earlier verdict.
    const bool open = state.windowStart || state.retestStart;
    state.reset();
    return open ? UrlTestWatchStep::reset : UrlTestWatchStep::none;
  }
  if (state.verdictReached) return UrlTestWatchStep::none;
  state.armed = true;
  if (!state.retestStart) {
    // A running window is kept, so repeated time-outs don't postpone its end; only a clock set
    // back behind its start restarts it.
    if (state.windowStart && now >= *state.windowStart) return UrlTestWatchStep::none;
    state.windowStart = now;
    return UrlTestWatchStep::armWindow;
  }
  const auto& locations = results.all.empty() ? results.inUse : results.all;
  std::vector<UrlTestResult> retested;
  // Only tests later than the re-test's start count; older results may describe the state before
  // it.
  for (const auto& result : locations)
    if (result.testedAt && *result.testedAt > *state.retestStart) retested.push_back(result);
  if (std::ranges::any_of(retested, [](const auto& result) { return result.answered(); })) {
    state.resetWithVerdict();
    return UrlTestWatchStep::hubAnswered;
  }
  // Kept for retestTimerStep, which decides on it if some locations never report.
  state.retestedCount = static_cast<int>(retested.size());
  if (retested.size() >= locations.size()) {
    state.resetWithVerdict();
    return UrlTestWatchStep::confirm;
  }
  return UrlTestWatchStep::none;
}

UrlTestWatchStep windowTimerStep(HubWatchState& state, foundation::TimePoint now) {
  if (!state.windowStart || state.retestStart || !state.armed) return UrlTestWatchStep::none;
  const auto passed = now - *state.windowStart;
  if (passed >= std::chrono::microseconds(0) && passed >= kWatchWindow) {
    state.retestStart = now;
    state.retestedCount = 0;
    return UrlTestWatchStep::retest;
  }
  // The timer fired but the clock shows less than 10 seconds, as after a clock change, so the
  // window starts over.
  state.windowStart = now;
  return UrlTestWatchStep::armWindow;
}

UrlTestWatchStep retestTimerStep(HubWatchState& state, foundation::TimePoint now) {
  if (!state.retestStart) return UrlTestWatchStep::none;
  // One fresh result without an answer is enough for a verdict here. With none, the re-test showed
  // nothing, and a new window opens instead.
  if (state.retestedCount > 0) {
    state.resetWithVerdict();
    return UrlTestWatchStep::confirm;
  }
  state.retestStart.reset();
  state.windowStart = now;
  return UrlTestWatchStep::armWindow;
}

}  // namespace vesk::profiles
