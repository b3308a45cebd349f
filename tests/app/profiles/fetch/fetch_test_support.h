/*
 * Gives the fetch tests a complete working environment in one object, plus a fixture that prepares
 * the keyring for it. The constructor starts a subscription server and builds a provider container
 * whose overrides point the database, directories, HTTP client and core service at test instances.
 * Tests then call fetch with a server path and inspect the outcome through the stored rows, the
 * sealed files and the server's request log. The core library folder is a process-wide setting,
 * made in the constructor and cleared when the container is dropped.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "core/native/core_library.h"
#include "core/service/core_service.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "directories/app_info.h"
#include "event_loop.h"
#include "http/app_http_client.h"
#include "keyring_support.h"
#include "links/link_test_support.h"
#include "log_audit.h"
#include "loopback_port.h"
#include "profiles/data/profile_providers.h"
#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/links/import_link.h"
#include "profiles/model/profile_mapping.h"
#include "providers/providers.h"
#include "testing/standin_process.h"

namespace vesk::profiles::test {

using Json = nlohmann::ordered_json;

// The app information the fetches report in their user agent.
inline foundation::AppInfoEntity testAppInfo() {
  return foundation::AppInfoEntity{.name = "VeskVPN",
                                   .version = "1.6.3",
                                   .buildNumber = "10603",
                                   .operatingSystem = "linux",
                                   .operatingSystemVersion = "test"};
}

// Everything a fetch touches, real: the stand-in subscription server in this process, the app's
// HTTP client trusting the test CA, the stand-in core on a port of its own (it validates the
// configurations), the database, the secure store's key and the sealed files in a folder of their
// own. Nothing listens on the client's local-proxy port, so fetches go direct.
class FetchWorld {
 public:
  explicit FetchWorld(const Json& scenario = Json::object(),
                      std::vector<foundation::Override> more = {})
      : db_(std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
            .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                         .supportDirectory = [dir = dir_.path()] { return dir; }}})),
        server_(standin::testing::startInProcess(scenario)) {
    core::setCoreLibraryFolder(VESK_BIN_DIR);
    const int corePort = vesk::testing::freeLoopbackPort();
    // Only the HTTP client is given this port, as its proxy port; the core service gets the other
    // one.
    const int closedPort = vesk::testing::freeLoopbackPort();
    std::vector<foundation::Override> overrides{
        foundation::dbProvider.overrideWithValue(db_),
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{dir_.path(), QDir::tempPath(), dir_.path()}),
        foundation::appInfoProvider.overrideWithValue(testAppInfo()),
        foundation::httpClientProvider.overrideWith([closedPort](foundation::Ref&) {
          foundation::HttpClientSettings settings;
          // Short limits and a 10 ms retry delay let a fetch that is meant to fail end well within
          // the 60 seconds that fetch() waits.
          settings.timeouts = {std::chrono::seconds(3), std::chrono::seconds(3),
                               std::chrono::seconds(3)};
          settings.retryDelay = std::chrono::milliseconds(10);
          settings.tls = standin::testing::trustingTestCa();
          auto client =
              std::make_shared<foundation::AppHttpClient>("VeskVPN/1.6.3 (linux)", settings);
          client->setProxyPort(closedPort);
          return client;
        }),
        core::veskCoreServiceProvider.overrideWith(
            [corePort](foundation::Ref& ref) { return core::CoreService::create(ref, corePort); })};
    for (auto& extra : more) overrides.push_back(std::move(extra));
    container_ = std::make_unique<foundation::ProviderContainer>(std::move(overrides));
    // Both values are resolved before the constructor returns, so a test starts with them ready.
    vesk::testing::await(container_->future(foundation::appDirectoriesProvider));
    vesk::testing::await(container_->future(foundation::appInfoProvider));
  }

  ~FetchWorld() { dropContainer(); }

  // Ends the container as the app's end would (everything in it is disposed).
  void dropContainer() {
    // A test may drop the container early; the destructor's second call then ends here. Afterwards
    // container(), fetcher() and whatever builds on them must not be used, while sealedBytes(),
    // configFiles() and requests() still work because they don't go through the container.
    if (!container_) return;
    container_.reset();
    // The event loop runs briefly between disposing the services and releasing the core library,
    // so work queued by the disposal can finish while the library is still there.
    vesk::testing::spinFor(std::chrono::milliseconds(50));
    core::releaseCoreLibraryForTests();
    core::setCoreLibraryFolder({});
  }

  standin::StandinServer& server() { return *server_; }
  foundation::ProviderContainer& container() { return *container_; }
  foundation::AppDatabase& db() { return *db_; }
  SubscriptionFetcher& fetcher() {
    // The reference must not be kept past dropContainer(), since the fetcher comes from the
    // container.
    return *vesk::testing::await(container_->future(subscriptionFetcherProvider));
  }
  ProfileRepository& repository() { return fetcher().repository(); }

  std::string url(const std::string& path) const { return server_->origin() + path; }
  std::string link(const std::string& path, std::uint8_t version = 2) const {
    return linkWriter().importLink(url(path), version);
  }
  void scenario(const Json& json) { server_->loadScenario(json); }

  SubscriptionFetcher::Done fetch(const std::string& path, FetchOptions options = {}) {
    return vesk::testing::await(fetcher().fetchSubscription(url(path), std::move(options)),
                                std::chrono::seconds(60));
  }

  std::vector<foundation::ProfileEntry> rows() {
    return vesk::testing::await(db_->select(db_->profileEntries));
  }
  std::optional<RemoteProfile> onlyProfile() {
    const auto all = rows();
    // No rows and several rows both give nullopt, so a value also proves that no duplicate was
    // stored. A single row of another profile kind makes std::get throw, which fails the test.
    if (all.size() != 1) return std::nullopt;
    return std::get<RemoteProfile>(profileFromEntry(all.front()));
  }
  std::optional<std::string> storedConfig(const std::string& id) {
    auto loaded = vesk::testing::await(repository().loadSealedConfig(id));
    // A configuration that can't be loaded becomes nullopt, which drops the error; a test that
    // needs the reason must ask the repository itself.
    if (!loaded) return std::nullopt;
    return *loaded;
  }
  QByteArray sealedBytes(const std::string& id) const {
    // Reads the file as it lies on disk, still sealed: id "p1" means configs/p1.enc. A missing
    // file gives an empty array, just as an empty file would.
    QFile file(QDir(dir_.path()).filePath("configs/" + QString::fromStdString(id) + ".enc"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QStringList configFiles() const {
    // Bare file names without folders; the list is empty when the configs folder doesn't exist
    // yet.
    return QDir(QDir(dir_.path()).filePath("configs")).entryList(QDir::Files);
  }
  std::vector<standin::LoggedRequest> requests(const std::string& path) const {
    std::vector<standin::LoggedRequest> matching;
    for (const auto& entry : server_->requests().entries())
      if (entry.path == path) matching.push_back(entry);
    return matching;
  }

 private:
  // The order matters: the database's initializer reads this folder's path, so the folder must be
  // constructed first. Destruction runs in reverse, which removes the folder only after the
  // members that use it are gone.
  QTemporaryDir dir_;
  std::shared_ptr<foundation::AppDatabase> db_;
  std::unique_ptr<standin::StandinServer> server_;
  std::unique_ptr<foundation::ProviderContainer> container_;
};

// A scenario of subscription paths.
inline Json subscriptions(const std::string& json) {
  // Puts the given paths under one key: {"/a": {}} becomes {"subscription": {"/a": {}}}. Malformed
  // JSON throws here, before any server sees it.
  return Json{{"subscription", Json::parse(json)}};
}

// The keyring the fetch tests store their configuration key in.
class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    vesk::testing::secureStoreEngine();
    vesk::testing::keepOnlyAUsableConfigKey();
  }
  void TearDown() override {
    // The key is looked up after the test because the test itself may have stored it. Both its
    // base64 text and its decoded bytes are registered, as either form could turn up in output.
    // The log member is destroyed only after TearDown, so it is still alive at this point.
    if (const auto stored = vesk::testing::storedConfigKey()) {
      vesk::testing::rememberSecret(stored->toStdString());
      vesk::testing::rememberSecret(QByteArray::fromBase64(stored->toLatin1()).toStdString());
    }
  }

  vesk::testing::AuditedLog log;
};

}  // namespace vesk::profiles::test
