// Prints how fast the connection answers, over loopback with the stand-in core and a profile of
// 500 outbounds:
//  - toggle to connected and back, 20 times: from the toggle to the state a screen shows, beside
//    Start -> STARTED of the core itself in the same run (the floor);
//  - a latency test of the 500 outbounds streamed into the locations list, while a 60 Hz timer on
//    the UI thread records how late it fires: the worst stall, and the time until the list shows
//    every result, beside the time the core itself takes to report them all (the floor).
//
// Targets: toggle to connected under 50 ms; no UI-thread stall over 16 ms; the list complete
// within 2x of the core's own test time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QCoreApplication>

#include "async/wait_list.h"
#include "core/grpc/core_client.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/service/core_service.h"
#include "core/state/connection_notifier.h"
#include "profiles/locations/proxies_overview_notifier.h"
#include "support/app/bench_app.h"
#include "support/app/bench_profile.h"
#include "support/loop/bench_main.h"
#include "support/loop/stall_probe.h"
#include "support/loopback_servers.h"
#include "support/statistics.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using bench::Clock;
using bench::median;
using bench::millis;
using bench::worst;

constexpr int kOutbounds = 500;
constexpr int kToggles = 20;
constexpr int kTestRounds = 5;

std::string benchConfig(const bench::LoopbackServers& servers) {
  std::string config = R"({"outbounds":[)";
  for (int i = 0; i < kOutbounds; ++i) {
    if (i > 0) config += ",";
    config += R"({"type":"vless","tag":"EXIT-City )" + std::to_string(i) +
              R"(","server":"127.0.0.1","server_port":)" + std::to_string(servers.port(i)) + "}";
  }
  return config + "]}";
}

// Wakes a waiter when `done` holds, checked at every change of a provider.
struct Watch {
  bool hit = false;
  Clock::time_point at;
  foundation::WaitList waiters;
};

template <class S, class Done>
foundation::ProviderSubscription watchFor(foundation::ProviderContainer& container,
                                          const foundation::TypedProvider<S>& provider,
                                          std::shared_ptr<Watch> watch, Done done) {
  return container.listen(provider, [watch, done](const S*, const S& next) {
    if (watch->hit || !done(next)) return;
    watch->hit = true;
    watch->at = Clock::now();
    watch->waiters.wakeAll();
  });
}

QCoro::Task<void> waitFor(std::shared_ptr<Watch> watch, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!watch->hit && Clock::now() < deadline) co_await QCoro::sleepFor(1ms);
  if (!watch->hit) throw std::runtime_error("timed out");
}

bool loaded(const foundation::AsyncValue<core::ConnectionStatus>& state,
            const core::ConnectionStatus& status) {
  return !state.isLoading() && !state.hasError() && state.hasValue() &&
         *state.valueOrNone() == status;
}

std::int64_t millisOf(const google::protobuf::Timestamp& time) {
  return time.seconds() * 1000 + time.nanos() / 1'000'000;
}

bool allTestedSince(const ncore::OutboundGroup& group, std::int64_t sinceMs, int count) {
  if (group.items_size() < count) return false;
  return std::ranges::all_of(group.items(), [&](const ncore::OutboundInfo& item) {
    return item.urltestdelay() != 0 && millisOf(item.urltesttime()) >= sinceMs;
  });
}

std::int64_t wallMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The core's own Start -> STARTED, on its own client and status stream.
QCoro::Task<std::vector<double>> measureFloor(std::shared_ptr<core::CoreService> service,
                                              std::string config) {
  auto client = service->clientHolder().background();
  std::vector<double> samples;
  for (int i = 0; i < kToggles; ++i) {
    auto started = std::make_shared<Watch>();
    auto stopped = std::make_shared<Watch>();
    auto subscription = client->coreInfoListener(ncommon::Empty())
                            .listen([started, stopped](const ncore::CoreInfoResponse& info) {
                              auto* watch = info.corestate() == ncore::STARTED   ? started.get()
                                            : info.corestate() == ncore::STOPPED ? stopped.get()
                                                                                 : nullptr;
                              if (watch == nullptr || watch->hit) return;
                              watch->hit = true;
                              watch->at = Clock::now();
                            });
    co_await QCoro::sleepFor(20ms);  // the stream's first message is the current state
    stopped->hit = false;
    ncore::StartRequest request;
    request.set_configcontent(config);
    request.set_configname("bench");
    const auto begin = Clock::now();
    co_await client->start(request);
    co_await waitFor(started, 5s);
    samples.push_back(millis(started->at - begin));
    co_await client->stop(ncommon::Empty());
    co_await waitFor(stopped, 5s);
  }
  co_return samples;
}

// The app: toggle from disconnected until the state says connected, then back.
QCoro::Task<std::vector<double>> measureToggles(foundation::ProviderContainer& container) {
  auto notifier = container.notifier(core::connectionNotifierProvider);
  std::vector<double> samples;
  for (int i = 0; i < kToggles; ++i) {
    auto up = std::make_shared<Watch>();
    auto upWatch = watchFor(container, core::connectionNotifierProvider, up, [](const auto& state) {
      return loaded(state, core::ConnectionConnected{});
    });
    const auto begin = Clock::now();
    co_await notifier->toggleConnection();
    co_await waitFor(up, 5s);
    samples.push_back(millis(up->at - begin));
    co_await QCoro::sleepFor(50ms);

    auto down = std::make_shared<Watch>();
    auto downWatch =
        watchFor(container, core::connectionNotifierProvider, down,
                 [](const auto& state) { return loaded(state, core::ConnectionDisconnected{}); });
    co_await notifier->toggleConnection();
    co_await waitFor(down, 5s);
    co_await QCoro::sleepFor(50ms);
  }
  co_return samples;
}

// The core's own test of the 500 outbounds: from UrlTest until its group stream carries every
// result, read straight off the client.
QCoro::Task<double> measureCoreTest(std::shared_ptr<core::CoreService> service) {
  auto client = service->clientHolder().background();
  auto done = std::make_shared<Watch>();
  const auto since = wallMillis();
  auto subscription = client->outboundsInfo(ncommon::Empty())
                          .listen([done, since](const ncore::OutboundGroupList& list) {
                            if (done->hit || list.items_size() == 0 ||
                                !allTestedSince(list.items(0), since, kOutbounds))
                              return;
                            done->hit = true;
                            done->at = Clock::now();
                          });
  ncore::UrlTestRequest request;
  const auto begin = Clock::now();
  co_await client->urlTest(request);
  co_await waitFor(done, 30s);
  co_return millis(done->at - begin);
}

QCoro::Task<int> run(foundation::ProviderContainer& container,
                     const bench::LoopbackServers& servers) {
  const std::string config = benchConfig(servers);
  co_await bench::setUpCoreWithProfile(container, config);
  auto service = container.read(core::veskCoreServiceProvider);

  const auto floor = co_await measureFloor(service, config);
  const auto toggles = co_await measureToggles(container);
  std::printf("toggle to connected, %d runs, %d outbounds (ms)\n", kToggles, kOutbounds);
  std::printf("  core Start -> STARTED (floor): median %6.2f  worst %6.2f\n", median(floor),
              worst(floor));
  std::printf("  app toggle -> connected shown: median %6.2f  worst %6.2f  (%.1fx the floor)\n",
              median(toggles), worst(toggles), median(toggles) / median(floor));
  std::printf("  target: under 50 ms %s\n\n", worst(toggles) < 50 ? "met" : "NOT MET");

  // Connected, with the list open and the start's own test finished.
  auto notifier = container.notifier(core::connectionNotifierProvider);
  auto up = std::make_shared<Watch>();
  auto upWatch = watchFor(container, core::connectionNotifierProvider, up, [](const auto& state) {
    return loaded(state, core::ConnectionConnected{});
  });
  co_await notifier->toggleConnection();
  co_await waitFor(up, 5s);
  auto list =
      container.listen(profiles::proxiesOverviewNotifierProvider, [](const auto*, const auto&) {});
  co_await QCoro::sleepFor(3s);

  std::vector<double> coreTests;
  std::vector<double> listTimes;
  double stall = 0;
  bench::StallProbe probe;
  for (int round = 0; round < kTestRounds; ++round) {
    coreTests.push_back(co_await measureCoreTest(service));
    co_await QCoro::sleepFor(1200ms);

    // The timer runs from before the test until a while after the list is complete.
    probe.start();
    co_await QCoro::sleepFor(300ms);
    auto complete = std::make_shared<Watch>();
    const auto since = wallMillis();
    auto completeWatch = watchFor(
        container, profiles::proxiesOverviewNotifierProvider, complete, [since](const auto& state) {
          return !state.isLoading() && state.hasValue() && *state.valueOrNone() &&
                 allTestedSince(**state.valueOrNone(), since, kOutbounds);
        });
    const auto begin = Clock::now();
    container.notifier(core::activeProxyNotifierProvider)->testActiveLocation();
    co_await waitFor(complete, 30s);
    listTimes.push_back(millis(complete->at - begin));
    co_await QCoro::sleepFor(700ms);
    stall = std::max(stall, probe.stop().worstMs);
  }

  const double coreTest = median(coreTests);
  const double listed = median(listTimes);
  std::printf("latency test of %d outbounds into the locations list, %d rounds (ms)\n", kOutbounds,
              kTestRounds);
  std::printf("  core's own test, every result reported (floor): median %7.1f  worst %7.1f\n",
              coreTest, worst(coreTests));
  std::printf(
      "  list shows every result:                        median %7.1f  worst %7.1f"
      "  (%.2fx the floor)\n",
      listed, worst(listTimes), listed / coreTest);
  std::printf("  worst UI-thread stall of a 60 Hz timer:         %7.1f\n", stall);
  std::printf("  targets: no stall over 16 ms %s; list within 2x of the core %s\n",
              stall <= 16 ? "met" : "NOT MET", listed <= 2 * coreTest ? "met" : "NOT MET");
  co_await notifier->toggleConnection();
  co_await QCoro::sleepFor(200ms);
  co_return 0;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  using namespace vesk;
  QCoreApplication app(argc, argv);
  bench::logWarningsToConsole();
  const bench::LoopbackServers servers;
  bench::BenchApp benchApp;
  auto& container = benchApp.container();
  auto keep = container.listen(core::connectionNotifierProvider, [](const auto*, const auto&) {});
  return bench::runOnEventLoop("bench_connect", [&] { return run(container, servers); });
}
