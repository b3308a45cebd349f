// Prints how long a subscription of 50, 500 and 5,000 outbounds takes from the stand-in server to
// the database: the fetch, the parse of its headers, the core's validation, the seal and the
// store, beside the same body read raw from the server in the same run (the floor).
//
// Target: 5,000 outbounds under 100 ms beyond the core's own validation, growing linearly.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "async/unhandled_errors.h"
#include "core/native/core_library.h"
#include "core/service/core_service.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "directories/app_info.h"
#include "http/app_http_client.h"
#include "logging/logger.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles/data/profile_providers.h"
#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/model/profile_mapping.h"
#include "profiles/parse/subscription_response.h"
#include "providers/providers.h"
#include "secure_store/config_key_store.h"
#include "testing/standin_process.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr int kRounds = 7;
const std::vector<int> kSizes{50, 500, 5000};

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
  std::ranges::sort(samples);
  return samples[samples.size() / 2];
}

// The secure store's backend in memory: the bench measures the seal, not the keyring.
class MemorySecureStorage : public plugins::SecureStorage {
 public:
  QCoro::Task<std::expected<std::optional<QString>, QString>> read(QString key) override {
    const auto found = values_.find(key);
    co_return found == values_.end() ? std::optional<QString>() : std::optional(found->second);
  }
  QCoro::Task<std::expected<void, QString>> write(QString key, QString value) override {
    values_[key] = value;
    co_return std::expected<void, QString>();
  }
  QCoro::Task<std::expected<void, QString>> remove(QString key) override {
    values_.erase(key);
    co_return std::expected<void, QString>();
  }

 private:
  std::map<QString, QString> values_;
};

// A loopback port that was free a moment ago, for the core of this run.
int freeLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

struct Figures {
  std::size_t bytes = 0;
  std::vector<double> raw, fetch, parse, validate, seal, store;
};

template <class T>
T require(std::expected<T, profiles::ProfileFailure> result, const char* step) {
  if (!result)
    throw std::runtime_error(std::string(step) + ": " + foundation::textOf(result.error()));
  return std::move(*result);
}

QCoro::Task<Figures> measure(foundation::ProviderContainer& container, const std::string& url,
                             int rounds) {
  auto http = container.read(foundation::httpClientProvider);
  auto parser = container.read(profiles::profileParserProvider);
  auto validator = co_await container.future(profiles::configValidatorProvider);
  auto repository = co_await container.future(profiles::profileRepositoryProvider);
  auto cipher = container.read(profiles::profileConfigCipherProvider);
  Figures figures;
  const std::string id = "bench-" + std::to_string(std::hash<std::string>{}(url));
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    foundation::RequestOptions raw;
    raw.responseType = foundation::ResponseType::bytes;
    const auto rawAnswer =
        co_await http->client("direct").get(QUrl(QString::fromStdString(url)), raw);
    figures.raw.push_back(millisSince(start));
    if (!rawAnswer) throw std::runtime_error("raw read: " + rawAnswer.error().toText());
    figures.bytes = static_cast<std::size_t>(rawAnswer->bytes.size());

    start = Clock::now();
    auto answer =
        require(co_await parser->fetchFollowingRenewals(url, std::nullopt, 0, {}, {}), "fetch");
    figures.fetch.push_back(millisSince(start));

    start = Clock::now();
    const auto profile = profiles::parseSubscriptionResponse(profiles::buildNewProfile(id, answer));
    figures.parse.push_back(millisSince(start));

    start = Clock::now();
    auto validated = require(
        co_await validator->validateConfig(answer.content, profile.profileOverride), "validation");
    figures.validate.push_back(millisSince(start));

    start = Clock::now();
    co_await cipher->sealConfig(validated, id);
    const double seal = millisSince(start);
    figures.seal.push_back(seal);

    // The store seals once more itself: its own time is what is left.
    start = Clock::now();
    const auto stored = co_await repository->storeProfile(id, round > 0, validated,
                                                          profiles::profileToCompanion(profile));
    if (!stored) throw std::runtime_error("store: " + foundation::textOf(stored.error()));
    figures.store.push_back(std::max(0.0, millisSince(start) - seal));
  }
  co_return figures;
}

QCoro::Task<int> run(foundation::ProviderContainer& container,
                     const standin::testing::StandinProcess& server) {
  std::printf("%8s %10s %8s %8s %8s %9s %7s %7s %10s %8s %10s\n", "outbnds", "body", "raw ms",
              "fetch", "parse", "validate", "seal", "store", "beyond-val", "fetch/raw",
              "us/outbnd");
  std::map<int, double> beyond;
  for (const int size : kSizes) {
    const auto figures = co_await measure(
        container, server.ready().origin + "/sub/" + std::to_string(size), kRounds);
    const double raw = median(figures.raw);
    const double fetch = median(figures.fetch);
    const double parse = median(figures.parse);
    const double validate = median(figures.validate);
    const double seal = median(figures.seal);
    const double store = median(figures.store);
    beyond[size] = fetch + parse + seal + store;
    std::printf("%8d %10zu %8.2f %8.2f %8.2f %9.2f %7.2f %7.2f %10.2f %8.2fx %10.2f\n", size,
                figures.bytes, raw, fetch, parse, validate, seal, store, beyond[size], fetch / raw,
                beyond[size] * 1000.0 / size);
  }
  std::printf(
      "\nbeyond the core's validation at 5,000 outbounds: %.1f ms (target: under 100 ms) %s\n",
      beyond[5000], beyond[5000] < 100 ? "met" : "NOT MET");
  std::printf("growth 500 -> 5,000 outbounds: %.1fx for 10x the outbounds (at most linear: 10x)\n",
              beyond[5000] / beyond[500]);
  co_return 0;
}

Json benchScenario() {
  Json paths = Json::object();
  for (const int size : kSizes)
    paths["/sub/" + std::to_string(size)] = {
        {"headers",
         {{"profile-title", "Bench " + std::to_string(size)},
          {"subscription-userinfo", "upload=1; download=2; total=1000000; expire=4102444800"},
          {"profile-update-interval", "12"}}},
        {"outbounds", {{"count", size}, {"port", 9}}}};
  return Json{{"subscription", paths}};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>(),
                          foundation::LogOptions{.minimumLevel = foundation::LogLevel::warning});
  core::setCoreLibraryFolder(VESK_BIN_DIR);
  QTemporaryDir dir;
  auto db = std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
      .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                   .supportDirectory = [path = dir.path()] { return path; }}});
  standin::testing::StandinProcess server(benchScenario());
  MemorySecureStorage storage;
  foundation::ProviderContainer container(std::vector<foundation::Override>{
      foundation::dbProvider.overrideWithValue(db),
      foundation::appDirectoriesProvider.overrideWithValue(
          foundation::AppDirectories{dir.path(), QDir::tempPath(), dir.path()}),
      foundation::appInfoProvider.overrideWithValue(foundation::AppInfoEntity{
          .name = "VeskVPN", .version = "1.6.3", .operatingSystem = "linux"}),
      foundation::httpClientProvider.overrideWith([](foundation::Ref&) {
        foundation::HttpClientSettings settings;
        settings.tls = standin::testing::trustingTestCa();
        auto client = std::make_shared<foundation::AppHttpClient>("VeskVPN/bench", settings);
        client->setProxyPort(1);  // nothing there: fetches go direct, as the raw read does
        return client;
      }),
      foundation::configKeyStoreProvider.overrideWith([&storage](foundation::Ref&) {
        return std::make_shared<foundation::ConfigKeyStore>(
            std::make_shared<foundation::SecureStore>(&storage));
      }),
      core::veskCoreServiceProvider.overrideWith([port = freeLoopbackPort()](foundation::Ref& ref) {
        return core::CoreService::create(ref, port);
      })});

  int status = 1;
  auto task = [&]() -> QCoro::Task<void> {
    try {
      co_await container.future(foundation::appInfoProvider);
      status = co_await run(container, server);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "bench_subscription: %s\n", error.what());
    }
    QCoreApplication::exit(status);
  };
  QTimer::singleShot(0, [&] { foundation::runDetached(task()); });
  app.exec();
  return status;
}
