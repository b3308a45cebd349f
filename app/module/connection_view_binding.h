#pragma once

#include "providers/providers_fwd.h"

namespace vesk::app {

// Gives the connection state the parts of the interface it reports through: the failure dialog
// on the root navigator and the haptic cues.
void bindConnectionView(foundation::ProviderContainer& container);

}  // namespace vesk::app
