#include "module/config_at_rest_step.h"

namespace vesk::app {

QCoro::Task<void> runConfigAtRestMigration(foundation::ProviderContainer&) {
  // Sealed configurations come with the profile store; no older layout exists before it.
  co_return;
}

}  // namespace vesk::app
