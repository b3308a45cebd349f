#include "module/translations_step.h"

namespace vesk::app {

QCoro::Task<void> loadTranslations(foundation::ProviderContainer&) { co_return; }

void applyLocale(foundation::ProviderContainer&, ui::AppRoot& appRoot) {
  appRoot.setLocale("en_US", false, false);
}

}  // namespace vesk::app
