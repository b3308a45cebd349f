#include "module/config_at_rest_step.h"

#include "directories/app_directories.h"
#include "profiles/config/config_at_rest_migration.h"

namespace vesk::app {

QCoro::Task<void> runConfigAtRestMigration(foundation::ProviderContainer& root) {
  auto resolving = root.future(foundation::appDirectoriesProvider);
  const foundation::AppDirectories directories = co_await std::move(resolving);
  profiles::ConfigAtRestMigration migration(root.read(profiles::profilePathResolverProvider),
                                            root.read(profiles::profileConfigCipherProvider),
                                            directories.dataDir);
  // A folder that cannot be listed fails the step before the clean-up; both run next launch.
  auto sealing = migration.sealLegacyConfigs();
  co_await std::move(sealing);
  auto removing = migration.removeStalePlaintext();
  co_await std::move(removing);
}

}  // namespace vesk::app
