#pragma once

#include <string>
#include <vector>

#include "providers/providers.h"

namespace vesk::app {

// Hands the first import link among the launch arguments to the add flow, once the interface
// stands; its outcome reaches the user as the add flow's notices. Does nothing without one.
void importLaunchLink(foundation::ProviderContainer& container,
                      const std::vector<std::string>& launchArgs);

}  // namespace vesk::app
