// Prints how long a subscription of 50, 500 and 5,000 outbounds takes from the stand-in server to
// the database: the fetch, the parse of its headers, the core's validation, the seal and the
// store, beside the same body read raw from the server in the same run (the floor).
//
// Target: 5,000 outbounds under 100 ms beyond the core's own validation, growing linearly.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include "directories/app_info.h"
#include "http/app_http_client.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles/data/profile_providers.h"
#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/model/profile_mapping.h"
#include "profiles/parse/subscription_response.h"
#include "providers/providers.h"
#include "support/app/bench_app.h"
#include "support/loop/bench_main.h"
#include "support/statistics.h"
#include "testing/standin_process.h"

namespace {

using namespace vesk;
using bench::Clock;
using bench::median;
using bench::millisSince;
using Json = nlohmann::ordered_json;

constexpr int kRounds = 7;
// run() reads beyond[500] and beyond[5000] by these exact sizes, and a size missing here would
// read as 0 from the map: without 500 the growth line would divide by zero.
const std::vector<int> kSizes{50, 500, 5000};

struct Figures {
  std::size_t bytes = 0;
  std::vector<double> raw, fetch, parse, validate, seal, store;
};

// Unwraps the value of a step or throws with the step's name in front of the failure text. The
// exception leaves measure() and run() and ends up in runOnEventLoop, which prints it and gives
// status 1, so no row is printed from a half-finished series.
template <class T>
T require(std::expected<T, profiles::ProfileFailure> result, const char* step) {
  if (!result)
    throw std::runtime_error(std::string(step) + ": " + foundation::textOf(result.error()));
  return std::move(*result);
}

QCoro::Task<Figures> measure(foundation::ProviderContainer& container, const std::string& url,
                             int rounds) {
  // The providers are resolved before the first clock starts, so what it costs to build them is in
  // none of the figures.
  auto http = container.read(foundation::httpClientProvider);
  auto parser = container.read(profiles::profileParserProvider);
  auto validator = co_await container.future(profiles::configValidatorProvider);
  auto repository = co_await container.future(profiles::profileRepositoryProvider);
  auto cipher = container.read(profiles::profileConfigCipherProvider);
  Figures figures;
  // The id comes from the URL, so the rounds of one size store the same profile again while
  // another size gets a profile of its own.
  const std::string id = "bench-" + std::to_string(std::hash<std::string>{}(url));
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    foundation::RequestOptions raw;
    raw.responseType = foundation::ResponseType::bytes;
    // The floor: the same URL read as plain bytes, with no parsing. It is taken in each round
    // right beside the fetch, so both meet the same load on the machine.
    const auto rawAnswer =
        co_await http->client("direct").get(QUrl(QString::fromStdString(url)), raw);
    figures.raw.push_back(millisSince(start));
    if (!rawAnswer) throw std::runtime_error("raw read: " + rawAnswer.error().toText());
    figures.bytes = static_cast<std::size_t>(rawAnswer->bytes.size());

    start = Clock::now();
    // This transfers the body a second time, so the fetch figure contains a whole download and is
    // comparable with the raw one as a ratio.
    auto answer =
        require(co_await parser->fetchFollowingRenewals(url, std::nullopt, 0, {}, {}), "fetch");
    figures.fetch.push_back(millisSince(start));

    start = Clock::now();
    const auto profile = profiles::parseSubscriptionResponse(profiles::buildNewProfile(id, answer));
    figures.parse.push_back(millisSince(start));

    start = Clock::now();
    // The validated config, not the fetched body, is what the seal and the store below work on.
    // Validation is timed apart because the target leaves it out.
    auto validated = require(
        co_await validator->validateConfig(answer.content, profile.profileOverride), "validation");
    figures.validate.push_back(millisSince(start));

    start = Clock::now();
    // Sealed only for the clock: the result is dropped, and the time is subtracted from the
    // store's below.
    co_await cipher->sealConfig(validated, id);
    const double seal = millisSince(start);
    figures.seal.push_back(seal);

    // The store seals once more itself: its own time is what is left.
    start = Clock::now();
    // The flag is false in round 0, when the id is new to the database, and true in the later
    // rounds, which store over the same id.
    const auto stored = co_await repository->storeProfile(id, round > 0, validated,
                                                          profiles::profileToCompanion(profile));
    if (!stored) throw std::runtime_error("store: " + foundation::textOf(stored.error()));
    // With a store call of 12 ms and a seal of 3 ms, 9 ms are recorded. The two seals are separate
    // runs, so the one timed alone can be the slower, as in 2.0 - 2.3; the floor of 0 keeps such a
    // round from going negative.
    figures.store.push_back(std::max(0.0, millisSince(start) - seal));
  }
  co_return figures;
}

// Measures the sizes one after another, so that they don't compete, and prints a row for each. The
// sums are kept by size for the two closing lines.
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
    // A sum of medians, without validation and without the raw read, whose transfer the fetch
    // already includes. Medians of 20, 5, 3 and 12 ms give 40 ms, which at 5,000 outbounds is 40 *
    // 1000 / 5000 = 8 us each; that last column stays level while the growth is linear.
    beyond[size] = fetch + parse + seal + store;
    std::printf("%8d %10zu %8.2f %8.2f %8.2f %9.2f %7.2f %7.2f %10.2f %8.2fx %10.2f\n", size,
                figures.bytes, raw, fetch, parse, validate, seal, store, beyond[size], fetch / raw,
                beyond[size] * 1000.0 / size);
  }
  std::printf(
      "\nbeyond the core's validation at 5,000 outbounds: %.1f ms (target: under 100 ms) %s\n",
      beyond[5000], beyond[5000] < 100 ? "met" : "NOT MET");
  // With 4 ms at 500 and 40 ms at 5,000 this prints 10.0x; a larger factor means that the cost per
  // outbound rises with the size.
  std::printf("growth 500 -> 5,000 outbounds: %.1fx for 10x the outbounds (at most linear: 10x)\n",
              beyond[5000] / beyond[500]);
  // A missed target is only printed. The exit status turns to 1 when a step throws, not when a
  // figure is too high.
  co_return 0;
}

// Describes one subscription path per size, with the headers and the outbound count to serve
// there. The paths have to match the "/sub/<size>" URLs that run() builds.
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
  bench::logWarningsToConsole();
  // Declared before benchApp and so destroyed after it: the server is still there while the
  // container and its clients go away.
  standin::testing::StandinProcess server(benchScenario());
  bench::BenchApp benchApp({
      foundation::appInfoProvider.overrideWithValue(foundation::AppInfoEntity{
          .name = "VeskVPN", .version = "1.6.3", .operatingSystem = "linux"}),
      foundation::httpClientProvider.overrideWith([](foundation::Ref&) {
        foundation::HttpClientSettings settings;
        settings.tls = standin::testing::trustingTestCa();
        auto client = std::make_shared<foundation::AppHttpClient>("VeskVPN/bench", settings);
        client->setProxyPort(1);  // nothing there: fetches go direct, as the raw read does
        return client;
      }),
  });
  auto& container = benchApp.container();
  return bench::runOnEventLoop("bench_subscription", [&]() -> QCoro::Task<int> {
    // Resolved ahead of run(), so that loading it can't fall into a timed step.
    co_await container.future(foundation::appInfoProvider);
    co_return co_await run(container, server);
  });
}
