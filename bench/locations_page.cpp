// The locations page with a profile of 500 outbounds, connected to the stand-in core over
// loopback, offscreen: while the list scrolls from end to end, while the sort mode changes four
// times a second, and while the core's latency tests stream their results into the list, a 60 Hz
// timer on the UI thread records how late it fires and the window's frames are timed. Prints the
// worst stall, the stalls over 16 ms and the worst frame of each phase; the target is no stall
// over 16 ms. On a machine shared with other work a single stall can be the scheduler's: run it
// again before reading one as the app's.
// Usage: bench_locations_page [seconds per phase, default 5]

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "async/unhandled_errors.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/state/connection_notifier.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "support/app/bench_app.h"
#include "support/app/bench_profile.h"
#include "support/frames/frame_timing.h"
#include "support/loopback_servers.h"
#include "ui/locations/locations_model.h"
#include "ui/qml_modules.h"
#include "ui/viewmodels/view_model.h"

namespace {

using namespace vesk;
using namespace std::chrono_literals;

constexpr int kOutbounds = 500;

// 500 locations in 25 countries, so the sorts have something to order.
std::string benchConfig(const bench::LoopbackServers& servers) {
  static const char* kCountries[] = {"DE", "FR", "NL", "JP", "US", "GB", "SE", "CH", "ES",
                                     "IT", "PL", "CA", "BR", "SG", "AU", "FI", "NO", "AT",
                                     "BE", "CZ", "DK", "IE", "PT", "RO", "TR"};
  std::string config = R"({"outbounds":[)";
  for (int i = 0; i < kOutbounds; ++i) {
    if (i > 0) config += ",";
    config += R"({"type":"vless","tag":"EXIT-City )" + std::to_string(i) +
              R"(","server":"127.0.0.1","server_port":)" + std::to_string(servers.port(i)) +
              R"(,"ipinfo":{"country_code":")" + kCountries[i % 25] + R"("}})";
  }
  return config + "]}";
}

// Set up and connected.
QCoro::Task<void> prepare(foundation::ProviderContainer& container, std::string config, bool& done,
                          std::string& error) {
  try {
    co_await bench::setUpCoreWithProfile(container, std::move(config));
    co_await container.notifier(core::connectionNotifierProvider)->toggleConnection();
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  done = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  bench::logWarningsToConsole();

  const bench::LoopbackServers servers;
  bench::BenchApp benchApp;
  auto& container = benchApp.container();
  auto keep = container.listen(core::connectionNotifierProvider, [](const auto*, const auto&) {});
  testing::spinUntil([&] { return container.read(i18n::translationsProvider).hasValue(); }, 5000ms);

  bool prepared = false;
  std::string error;
  foundation::runDetached(prepare(container, benchConfig(servers), prepared, error));
  if (!testing::spinUntil([&] { return prepared; }, 20000ms) || !error.empty()) {
    std::fprintf(stderr, "bench_locations_page: %s\n", error.empty() ? "timed out" : error.c_str());
    return 1;
  }

  // The page, as the router shows it, in a window of its own.
  ui::registerQmlModules();
  ui::ProviderScope::set(&container);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQuickWindow window;
  window.resize(600, 900);
  window.show();
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Vesk.Ui\nLocationsPage {}",
                    QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/qml/Bench.qml")));
  auto* page = qobject_cast<QQuickItem*>(component.create());
  if (!page) {
    std::fprintf(stderr, "bench_locations_page: %s\n", qPrintable(component.errorString()));
    return 1;
  }
  page->setParentItem(window.contentItem());
  page->setSize(window.size());
  auto* model = page->findChild<ui::LocationsModel*>();
  auto* list = page->findChild<QQuickItem*>(QStringLiteral("locationsList"));
  // The start's own test of every outbound has reported.
  const bool listed = testing::spinUntil(
      [&] {
        if (model->rows()->count() < kOutbounds) return false;
        return std::ranges::all_of(model->rows()->rows(),
                                   [](const auto& row) { return row.delayClass != "untested"; });
      },
      30000ms);
  if (!listed) {
    std::fprintf(stderr, "bench_locations_page: the list never showed every result\n");
    return 1;
  }
  testing::spinFor(500ms);

  const int phaseMs = seconds * 1000;
  // From end to end and back, 60 px a frame.
  double direction = 1;
  const auto scroll = [&] {
    const double height = list->property("contentHeight").toDouble() - list->height();
    double y = list->property("contentY").toDouble() + direction * 60;
    if (y >= height || y <= 0) direction = -direction;
    list->setProperty("contentY", std::clamp(y, 0.0, height));
  };
  const auto scrolled = bench::measureFrames(window, {.ms = phaseMs, .stepMs = 16, .step = scroll});
  // Name, latency, usage, the core's order, four times a second.
  int next = 0;
  const auto sort = [&] {
    next = (next + 1) % 4;
    model->setSort(next);
  };
  const auto sorted = bench::measureFrames(window, {.ms = phaseMs, .stepMs = 250, .step = sort});
  model->setSort(2);
  testing::spinFor(300ms);
  // A latency test of all 500 every 1.5 s, the list sorted by latency.
  const auto test = [&] {
    container.notifier(core::activeProxyNotifierProvider)->testActiveLocation();
  };
  const auto tested = bench::measureFrames(window, {.ms = phaseMs, .stepMs = 1500, .step = test});

  std::printf(
      "locations page, %d outbounds, %d s per phase (target: no UI-thread stall over 16 ms)\n",
      kOutbounds, seconds);
  for (const auto& [name, f] :
       {std::pair{"scrolling end to end", scrolled}, std::pair{"sort changed 4/s", sorted},
        std::pair{"latency tests streaming in", tested}})
    std::printf("%s: worst stall %.1f ms, %d stalls over 16 ms, worst frame %.1f ms, %d frames\n",
                name, f.stalls.worstMs, f.stalls.over16, f.worstFrameMs, f.frames);

  delete page;
  ui::ProviderScope::set(nullptr);
  foundation::runDetached(container.notifier(core::connectionNotifierProvider)->toggleConnection());
  testing::spinFor(300ms);
  return 0;
}
