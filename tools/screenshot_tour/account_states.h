#pragma once

#include <functional>

#include "profiles/model/profile_entity.h"
#include "providers/providers_fwd.h"

namespace vesk::engine {
class ViewHost;
}
namespace vesk::ui {
class AppRoot;
}

namespace vesk::tools {

// The tour's subscription: a profile bought on the web site that renews by itself each quarter.
profiles::ProfileEntity tourProfile();

// The account screens in the states a user meets beyond their first look (outcomes, field
// errors, the renewal screen's verdicts, the subscription card, the logout question), each shot
// through `shoot` with its name. `profile` tells which side of the account area the session is on.
void tourAccountStates(engine::ViewHost& view, ui::AppRoot& root,
                       foundation::ProviderContainer& container, bool profile,
                       const std::function<void(const char* name)>& shoot,
                       const std::function<void(int ms)>& spin);

}  // namespace vesk::tools
