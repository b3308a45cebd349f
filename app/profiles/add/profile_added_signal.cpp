/*
 * Defines the provider object through which the counter is shared.
 */
#include "profiles/add/profile_added_signal.h"

namespace vesk::profiles {

foundation::NotifierProvider<ProfileAddedSignal> profileAddedSignalProvider(
    "profileAddedSignalProvider");

}  // namespace vesk::profiles
