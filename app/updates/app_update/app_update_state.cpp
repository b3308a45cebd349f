/*
 * Tells a running install apart from none and from a failed one.
 */
#include "updates/app_update/app_update_state.h"

namespace vesk::updates {

bool isBusyPhase(const std::optional<AppUpdatePhase>& phase) {
  return phase && !std::holds_alternative<UpdateFailed>(*phase);
}

}  // namespace vesk::updates
