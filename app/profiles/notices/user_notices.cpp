/*
 * Defines the provider that builds a UserNotices, without dependencies, and hands it out as a
 * shared pointer.
 */
#include "profiles/notices/user_notices.h"
#include "providers/providers.h"

namespace vesk::profiles {

foundation::Provider<std::shared_ptr<UserNotices>> userNoticesProvider(
    "userNoticesProvider", [](foundation::Ref&) { return std::make_shared<UserNotices>(); });

}  // namespace vesk::profiles
