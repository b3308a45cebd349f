/*
 * Provides one shared view whose functions start empty until something fills them in.
 */
#include "updates/app_update/app_update_view.h"
#include "providers/providers.h"

namespace vesk::updates {

foundation::Provider<std::shared_ptr<AppUpdateView>> appUpdateViewProvider(
    "appUpdateViewProvider", [](foundation::Ref&) { return std::make_shared<AppUpdateView>(); });

}  // namespace vesk::updates
