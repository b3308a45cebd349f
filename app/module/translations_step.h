#pragma once

#include <qcoro/qcorotask.h>

#include "providers/providers.h"
#include "ui/root/app_root.h"

namespace vesk::app {

// Registers the fonts the app brings, then loads the texts of the chosen locale; fails when the
// texts cannot be loaded.
QCoro::Task<void> loadTranslations(foundation::ProviderContainer& root);

// Shows the chosen locale in the root view now and at each change, while the subscription lives.
[[nodiscard]] foundation::ProviderSubscription applyLocale(foundation::ProviderContainer& container,
                                                           ui::AppRoot& appRoot);

}  // namespace vesk::app
