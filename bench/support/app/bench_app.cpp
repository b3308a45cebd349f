/*
 * Builds the provider container on which a bench runs the app's code. The constructor names the
 * core library's folder, lists its own overrides and appends the caller's behind them before it
 * makes the container. The data folder and the stored secrets belong to BenchApp itself, and the
 * providers refer to them, so both have to outlive the container.
 */
#include "support/app/bench_app.h"

#include <QDir>

#include "core/native/core_library.h"
#include "core/service/core_service.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "directories/app_info.h"
#include "logging/logger.h"
#include "secure_store/config_key_store.h"
#include "support/loopback_servers.h"

namespace vesk::bench {

BenchApp::BenchApp(std::vector<foundation::Override> overrides) {
  core::setCoreLibraryFolder(VESK_BIN_DIR);
  const QString folder = dir_.path();
  auto db = std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
      .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                   .supportDirectory = [folder] { return folder; }}});
  std::vector<foundation::Override> all{
      // As the real app: a bench measures the build users get.
      foundation::environmentProvider.overrideWithValue(foundation::Environment::prod),
      foundation::dbProvider.overrideWithValue(db),
      foundation::appDirectoriesProvider.overrideWithValue(
          foundation::AppDirectories{folder, QDir::tempPath(), folder}),
      foundation::configKeyStoreProvider.overrideWith([this](foundation::Ref&) {
        return std::make_shared<foundation::ConfigKeyStore>(
            std::make_shared<foundation::SecureStore>(&storage_));
      }),
      core::veskCoreServiceProvider.overrideWith([port = freeLoopbackPort()](foundation::Ref& ref) {
        return core::CoreService::create(ref, port);
      })};
  all.insert(all.end(), std::make_move_iterator(overrides.begin()),
             std::make_move_iterator(overrides.end()));
  container_ = std::make_unique<foundation::ProviderContainer>(std::move(all));
}

// Members go in reverse order of declaration: first the container, then the storage its key store
// points to, and last the temporary folder.
BenchApp::~BenchApp() = default;

void logWarningsToConsole() {
  foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>(),
                          foundation::LogOptions{.minimumLevel = foundation::LogLevel::warning});
}

}  // namespace vesk::bench
