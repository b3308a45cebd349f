#pragma once

#include "providers/providers.h"

namespace vesk::app {

// Hands each import link the router keeps for the welcome screen (a link that came while no
// profile exists) to the add flow, and clears it; the outcome reaches the user as the add flow's
// notices. Stands where the welcome screen's deep-link handling will be, while the subscription
// lives.
[[nodiscard]] foundation::ProviderSubscription importPendingLinks(
    foundation::ProviderContainer& container);

}  // namespace vesk::app
