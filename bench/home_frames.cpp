// The home screen's orb, location card and status panel on the real root view, offscreen: while
// the orb spins its ring (connecting) and while connected with the latency and the traffic
// figures arriving four times a second, a 60 Hz timer on the UI thread records how late it fires,
// and the window's frames are timed. Prints the worst stall, the number of stalls over 16 ms and
// the worst frame of each phase; the target is no stall over 16 ms. On a machine shared with other
// work a single stall can be the scheduler's: run it again before reading one as the app's. Usage:
// bench_home_frames [seconds per phase, default 5]

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/connection/proxy_failure.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/state/connection_notifier.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "i18n/translations.h"
#include "module/translations_step.h"
#include "plugin_registration.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"
#include "ui/qml_modules.h"
#include "ui/root/app_root.h"
#include "ui/shell/shell_connection.h"
#include "vesk/engine/view_host.h"

namespace {

using namespace vesk;
using Status = ui::ShellConnectionStatus;

struct HomeInputs {
  Status status = Status::disconnected;
  int latency = 0;
  ui::TrafficFigures traffic;
  bool operator==(const HomeInputs&) const = default;
};
class HomeInputsNotifier : public foundation::Notifier<HomeInputs> {
 public:
  HomeInputs build() override { return {}; }
  void set(HomeInputs inputs) { setState(inputs); }
};
foundation::NotifierProvider<HomeInputsNotifier> inputsProvider("inputsProvider");

// The connection holder and the outbound in use, their values taken from the bench's inputs.
class BenchConnection : public core::ConnectionNotifier {
 public:
  QCoro::Task<core::ConnectionStatus> build() override {
    switch (ref().watch(inputsProvider).status) {
      case Status::connecting:
        co_return core::ConnectionConnecting{};
      case Status::connected:
        co_return core::ConnectionConnected{};
      case Status::disconnecting:
        co_return core::ConnectionDisconnecting{};
      case Status::disconnected:
        break;
    }
    co_return core::ConnectionDisconnected{};
  }
};
class BenchOutbound : public core::ActiveProxyNotifier {
 public:
  QCoro::Task<ncore::OutboundInfo> build() override {
    const auto inputs = ref().watch(inputsProvider);
    if (inputs.status != Status::connected)
      throw core::ProxyFailureException(core::ProxyServiceNotRunning{});
    ncore::OutboundInfo outbound;
    outbound.set_type("vless");
    outbound.set_tag("EXIT-Frankfurt \U0001F1E9\U0001F1EA");
    outbound.set_tagdisplay(outbound.tag());
    outbound.set_urltestdelay(inputs.latency);
    co_return outbound;
  }
};

void spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures {
  double worstStallMs = 0;
  double worstFrameMs = 0;
  double worstAtMs = 0;  // when the worst stall ended, from the start of the phase
  int frames = 0;
  int stallsOver16 = 0;
};

// Runs the event loop for `ms` while a 60 Hz timer and the window's frames are timed; `tick` runs
// every 250 ms.
Figures measure(QQuickWindow& window, int ms, const std::function<void()>& tick) {
  Figures figures;
  QElapsedTimer clock;
  clock.start();
  qint64 expected = 16;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(16);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (now - expected > 16) ++figures.stallsOver16;
    if (double(now - expected) > figures.worstStallMs) {
      figures.worstStallMs = double(now - expected);
      figures.worstAtMs = double(now);
    }
    expected = now + 16;
  });
  QTimer ticker;
  ticker.setInterval(250);
  QObject::connect(&ticker, &QTimer::timeout, tick);
  QElapsedTimer frame;
  frame.start();
  auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    figures.worstFrameMs = std::max(figures.worstFrameMs, frame.nsecsElapsed() / 1e6);
    frame.restart();
    ++figures.frames;
  });
  // Without an animation running nothing is drawn; the ring keeps the window drawing.
  probe.start();
  ticker.start();
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    window.update();
  }
  QObject::disconnect(swapped);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  QTemporaryDir store;
  QFile prefs(QDir(store.path()).filePath(foundation::kPreferencesFileName));
  prefs.open(QIODevice::WriteOnly);
  prefs.write(R"({"preferences_version":7,"theme_mode":"dark"})");
  prefs.close();

  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  VeskViewControllerCreate(1280, 800, engine);
  runner::registerPlugins(engine);
  auto* view = engine::viewHostOf(engine);
  ui::registerQmlModules();

  auto db = std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
      .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                   .supportDirectory = [dir = store.path()] { return dir; }}});
  foundation::ProviderContainer root(std::vector<foundation::Override>{
      foundation::appDirectoriesProvider.overrideWithValue(
          foundation::AppDirectories{store.path(), store.path(), store.path()}),
      foundation::dbProvider.overrideWithValue(db),
      profiles::hasAnyProfileProvider.overrideWith(
          [](foundation::Ref&) { return foundation::Stream<bool>::single(true); }),
      core::connectionNotifierProvider.overrideWith(
          [] { return std::make_shared<BenchConnection>(); }),
      core::activeProxyNotifierProvider.overrideWith(
          [] { return std::make_shared<BenchOutbound>(); }),
      ui::trafficFiguresProvider.overrideWith([](foundation::Ref& ref) {
        return foundation::AsyncValue<ui::TrafficFigures>::data(ref.watch(inputsProvider).traffic);
      })});
  QDeadlineTimer loading(5000);
  while (!root.read(i18n::translationsProvider).hasValue() && !loading.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  auto appRoot = std::make_unique<ui::AppRoot>(root, *view);
  auto locale = app::applyLocale(root, *appRoot);
  appRoot->attach();
  view->allowFirstFrame();
  view->window()->resize(1280, 800);
  view->window()->show();
  spin(300);
  // With a profile the router shows home.
  appRoot->router()->go(QStringLiteral("/home"));
  spin(500);

  auto inputs = root.notifier(inputsProvider);
  inputs->set({.status = Status::connecting});
  spin(300);
  // A warm-up run: what loads on first use is not the orb's animation.
  measure(*view->window(), 1000, [] {});
  const auto connecting = measure(*view->window(), seconds * 1000, [] {});

  std::uint64_t total = 0;
  int step = 0;
  inputs->set({.status = Status::connected, .latency = 45});
  spin(300);
  const auto connected = measure(*view->window(), seconds * 1000, [&] {
    ++step;
    total += 180'000 + step * 1'000;
    inputs->set({.status = Status::connected,
                 .latency = 40 + step % 20,
                 .traffic = {.uplink = 12'000u + step * 10u,
                             .downlink = 720'000u + step * 100u,
                             .downlinkTotal = total}});
  });

  std::printf("home frames, %d s per phase (target: no UI-thread stall over 16 ms)\n", seconds);
  for (const auto& [name, f] : {std::pair{"connecting, ring spinning", connecting},
                                std::pair{"connected, statistics 4/s", connected}})
    std::printf(
        "%s: worst stall %.1f ms (at %.0f ms), %d stalls over 16 ms, worst frame %.1f ms, "
        "%d frames\n",
        name, f.worstStallMs, f.worstAtMs, f.stallsOver16, f.worstFrameMs, f.frames);

  view->attachRootItem(nullptr);
  locale = {};
  appRoot.reset();
  return 0;
}
