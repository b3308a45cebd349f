#include "profiles/data/profile_providers.h"

namespace vesk::profiles {

foundation::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider(
    "profileRepositoryProvider",
    [](foundation::Ref&) -> QCoro::Task<std::shared_ptr<ProfileRepository>> {
      co_return std::make_shared<ProfileRepository>();
    });

// No profile store yet: there is never an active profile.
foundation::StreamProvider<std::optional<ProfileEntity>> activeProfileProvider(
    "activeProfileProvider", [](foundation::Ref&) {
      return foundation::Stream<std::optional<ProfileEntity>>::single(std::nullopt);
    });

foundation::StreamProvider<bool> hasAnyProfileProvider("hasAnyProfileProvider",
                                                       [](foundation::Ref&) {
                                                         return foundation::Stream<bool>::single(
                                                             false);
                                                       });

}  // namespace vesk::profiles
