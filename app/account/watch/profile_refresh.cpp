#include "account/watch/profile_refresh.h"

#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::account {

// The periodic refresh has no forced run yet: asking changes nothing, and says so.
foundation::Provider<std::shared_ptr<ProfileRefresh>> profileRefreshProvider(
    "profileRefreshProvider", [](foundation::Ref&) {
      return std::make_shared<ProfileRefresh>(ProfileRefresh{.force = []() -> QCoro::Task<void> {
        foundation::namedLogger("ProfileRefresh").debug("no periodic refresh to force");
        co_return;
      }});
    });

}  // namespace vesk::account
