#pragma once

#include <qcoro/qcorotask.h>

#include "providers/providers.h"
#include "ui/root/app_root.h"

namespace vesk::app {

// Loads the texts of the chosen locale; fails when they cannot be loaded.
QCoro::Task<void> loadTranslations(foundation::ProviderContainer& root);

// Shows the chosen locale in the root view now and at each change, while the subscription lives.
[[nodiscard]] foundation::ProviderSubscription applyLocale(foundation::ProviderContainer& container,
                                                           ui::AppRoot& appRoot);

}  // namespace vesk::app
