#include "roles/built_in_roles.h"

#include "roles/subscription/subscription_role.h"

namespace vesk::standin {

std::vector<RoleKind> builtInRoles() {
  return {
      RoleKind{"subscription", [] { return std::make_unique<SubscriptionRole>(); }},
  };
}

}  // namespace vesk::standin
