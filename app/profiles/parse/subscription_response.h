#pragma once

#include <string>

#include "profiles/model/profile_entity.h"

namespace vesk::profiles {

// The profile's name, interval, subscription information and option override, derived from its
// populated headers (already the new ones) and the user's overrides; lastUpdate becomes now.
// Throws SubscriptionHeaderError for a title or interval that cannot be read and for a
// subscription-userinfo item without "=".
RemoteProfile parseSubscriptionResponse(RemoteProfile profile);

// The name rule: the user's name, the title (plain or "base64:"), the file name of
// content-disposition, the address's fragment, the last part of its path without a
// .json/.yaml/.yml/.txt ending, and finally "Remote Profile".
std::string profileNameFor(const RemoteProfile& profile);

}  // namespace vesk::profiles
