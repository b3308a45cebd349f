#include "module/config_at_rest_step.h"

#include "directories/app_directories.h"
#include "profiles/config/config_at_rest_migration.h"

namespace vesk::app {

QCoro::Task<void> runConfigAtRestMigration(foundation::ProviderContainer& root) {
  const foundation::AppDirectories directories =
      co_await root.future(foundation::appDirectoriesProvider);
  profiles::ConfigAtRestMigration migration(root.read(profiles::profilePathResolverProvider),
                                            root.read(profiles::profileConfigCipherProvider),
                                            directories.dataDir);
  // A folder that cannot be listed fails the step before the clean-up; both run next launch.
  co_await migration.sealLegacyConfigs();
  co_await migration.removeStalePlaintext();
}

}  // namespace vesk::app
