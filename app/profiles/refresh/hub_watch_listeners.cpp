// The hub watch of the refresh holder: it follows the core's URL-test results, opens its window
// when the location in use times out, has every location re-tested and hands a confirmed verdict
// to the failover.

#include "async/unhandled_errors.h"
#include "core/outbounds/proxy_repository.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "records/record.h"

namespace vesk::profiles {

void ForegroundProfilesUpdateNotifier::onOutboundGroups(
    const std::vector<ncore::OutboundGroup>& groups) {
  // Rebuilt from each result set, so that retestAllLocations asks for the groups the core reported
  // last.
  knownGroupTags_.clear();
  for (const auto& group : groups) knownGroupTags_.push_back(group.tag());
  applyWatchStep(stepHubWatch(watchState_, readUrlTestResults(groups), now()));
}

// Carries out a step that watchState_ already reflects; both incoming results and the timer
// callback end up here.
void ForegroundProfilesUpdateNotifier::applyWatchStep(UrlTestWatchStep step) {
  switch (step) {
    case UrlTestWatchStep::none:
      return;
    case UrlTestWatchStep::reset:
      logger_.info("a location answered its URL test; closing the fast-path window");
      watchTimer_.cancel();
      return;
    case UrlTestWatchStep::armWindow:
      logger_.info(
          "the location in use timed out its URL test; re-testing every location in 10s before "
          "deciding");
      armWatchTimer(kWatchWindow, true);
      return;
    case UrlTestWatchStep::retest:
      logger_.info("still timed out after 10s; re-testing every location");
      // The timer starts before the requests go out, so the 12 seconds include the time spent
      // asking.
      armWatchTimer(kWatchRetest, false);
      foundation::runDetached(retestAllLocations());
      return;
    case UrlTestWatchStep::hubAnswered:
      watchTimer_.cancel();
      logger_.info(
          "another location answered its re-test, so the hub carries traffic and only the "
          "location in use is failing; not failing over");
      return;
    case UrlTestWatchStep::confirm:
      watchTimer_.cancel();
      logger_.info(
          "fast path: verdict reached; no more re-tests until a location answers or the tunnel "
          "reconnects");
      foundation::runDetached(confirmPrimaryBlocked());
      return;
  }
}

// One timer serves both phases, so arming one phase cancels the other; window selects which step
// function runs when it fires.
void ForegroundProfilesUpdateNotifier::armWatchTimer(std::chrono::milliseconds delay, bool window) {
  watchTimer_.cancel();
  watchTimer_ = clock_->startTimer(delay, [this, window] {
    // Cleared before the step is applied, because that step may arm a new timer, which clearing
    // afterwards would drop.
    watchTimer_ = {};
    if (!mounted()) return;
    applyWatchStep(window ? windowTimerStep(watchState_, now())
                          : retestTimerStep(watchState_, now()));
  });
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::retestAllLocations() {
  if (!mounted()) co_return;
  // Shares ownership of the element so that it outlives the suspensions below.
  const auto keep = ref().element().shared_from_this();
  // A copy, since onOutboundGroups may rebuild knownGroupTags_ while a request is awaited.
  const auto tags =
      knownGroupTags_.empty() ? std::vector<std::string>{std::string()} : knownGroupTags_;
  const auto repository = ref().read(core::proxyRepositoryProvider);
  for (const auto& tag : tags) {
    const auto result = co_await repository->urlTest(tag);
    // A failed request is only logged, so the remaining groups are still asked.
    if (!result)
      logger_.info("could not ask the core to re-test [" + tag + "]",
                   foundation::textOf(result.error()));
  }
}

// Dropping the state also lifts a reached verdict, so the next time-out can open a window again.
// The timer goes with it, or it would fire for a watch that has ended.
void ForegroundProfilesUpdateNotifier::resetHubWatch() {
  watchState_.reset();
  watchTimer_.cancel();
}

}  // namespace vesk::profiles
