/*
 * Reads the update's launch flags and works out how the last install attempt ended. A recorded
 * attempt is judged by build number alone; without one, the updated flag decides.
 */
#include "updates/app_update/update_launch_flags.h"

#include <algorithm>

namespace vesk::updates {

UpdateLaunchFlags UpdateLaunchFlags::of(const std::vector<std::string>& launchArgs) {
  return UpdateLaunchFlags{
      .updated = std::ranges::find(launchArgs, "--updated") != launchArgs.end(),
      .reconnect = std::ranges::find(launchArgs, "--reconnect") != launchArgs.end()};
}

UpdateAttemptOutcome updateAttemptOutcome(const UpdateLaunchFlags& flags,
                                          std::optional<std::int64_t> attemptBuild,
                                          std::int64_t runningBuild) {
  if (!attemptBuild)
    return flags.updated ? UpdateAttemptOutcome::installed : UpdateAttemptOutcome::none;
  // After an attempt at build 42, running 41 means not installed, while 42 or 43 means installed.
  return runningBuild < *attemptBuild ? UpdateAttemptOutcome::notInstalled
                                      : UpdateAttemptOutcome::installed;
}

}  // namespace vesk::updates
