#include "account/watch/profile_refresh.h"

#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "providers/providers.h"

namespace vesk::account {

// The foreground refresh's forced run, which the root view keeps alive for the whole run.
foundation::Provider<std::shared_ptr<ProfileRefresh>> profileRefreshProvider(
    "profileRefreshProvider", [](foundation::Ref& ref) {
      auto* container = &ref.container();
      return std::make_shared<ProfileRefresh>(
          ProfileRefresh{.force = [container]() -> QCoro::Task<void> {
            const auto refresh =
                container->notifier(profiles::foregroundProfilesUpdateNotifierProvider);
            co_await refresh->forceRefresh();
          }});
    });

}  // namespace vesk::account
