#pragma once

#include <optional>

#include "i18n/text_tree.h"
#include "profiles/add/add_profile_notifier.h"
#include "profiles/notices/user_notices.h"

namespace vesk::profiles {

// What the user is told for a new state of the add: the success toast, an error notice for a
// link that is invalid, too new or refused while a profile exists, nothing for a cancel, idle or
// loading, and the failure dialog for everything else.
std::optional<UserNotice> addProfileNotice(
    const foundation::AsyncValue<std::optional<ProfileAdded>>& state, const i18n::TextTree& texts);

}  // namespace vesk::profiles
