#include "roles/built_in_roles.h"

#include "roles/ruleset_mirror/ruleset_mirror_role.h"
#include "roles/subscription/subscription_role.h"

namespace vesk::standin {

std::vector<RoleKind> builtInRoles() {
  return {
      RoleKind{"subscription", [] { return std::make_unique<SubscriptionRole>(); }},
      RoleKind{"ruleset_mirror", [] { return std::make_unique<RulesetMirrorRole>(); }},
  };
}

}  // namespace vesk::standin
