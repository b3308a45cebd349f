/*
 * Pairs each role name with a factory that makes a fresh, unconfigured instance on each call, so
 * instances share no configuration; a new role becomes available through an entry in this list.
 */
#include "roles/built_in_roles.h"

#include "roles/account/account_role.h"
#include "roles/app_update/app_update_role.h"
#include "roles/ruleset_mirror/ruleset_mirror_role.h"
#include "roles/subscription/subscription_role.h"

namespace vesk::standin {

std::vector<RoleKind> builtInRoles() {
  return {
      RoleKind{"subscription", [] { return std::make_unique<SubscriptionRole>(); }},
      RoleKind{"ruleset_mirror", [] { return std::make_unique<RulesetMirrorRole>(); }},
      RoleKind{"account", [] { return std::make_unique<AccountRole>(); }},
      RoleKind{"app_update", [] { return std::make_unique<AppUpdateRole>(); }},
  };
}

}  // namespace vesk::standin
