#pragma once

#include <vector>

#include "server/service_role.h"

namespace vesk::standin {

// The roles the program plays, in the order their routes are tried.
std::vector<RoleKind> builtInRoles();

}  // namespace vesk::standin
