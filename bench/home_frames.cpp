// The home screen's orb, location card and status panel on the real root view, offscreen: while
// the orb spins its ring (connecting) and while connected with the latency and the traffic
// figures arriving four times a second, a 60 Hz timer on the UI thread records how late it fires,
// and the window's frames are timed. Prints the worst stall, the number of stalls over 16 ms and
// the worst frame of each phase; the target is no stall over 16 ms. On a machine shared with other
// work a single stall can be the scheduler's: run it again before reading one as the app's. Usage:
// bench_home_frames [seconds per phase, default 5]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>

#include "core/connection/proxy_failure.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/state/connection_notifier.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "module/translations_step.h"
#include "plugin_registration.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"
#include "support/app/bench_app.h"
#include "support/frames/frame_timing.h"
#include "ui/qml_modules.h"
#include "ui/root/app_root.h"
#include "ui/shell/shell_connection.h"
#include "vesk/engine/view_host.h"

namespace {

using namespace vesk;
using namespace std::chrono_literals;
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  VeskViewControllerCreate(1280, 800, engine);
  runner::registerPlugins(engine);
  auto* view = engine::viewHostOf(engine);
  ui::registerQmlModules();

  bench::BenchApp benchApp({
      profiles::hasAnyProfileProvider.overrideWith(
          [](foundation::Ref&) { return foundation::Stream<bool>::single(true); }),
      core::connectionNotifierProvider.overrideWith(
          [] { return std::make_shared<BenchConnection>(); }),
      core::activeProxyNotifierProvider.overrideWith(
          [] { return std::make_shared<BenchOutbound>(); }),
      ui::trafficFiguresProvider.overrideWith([](foundation::Ref& ref) {
        return foundation::AsyncValue<ui::TrafficFigures>::data(ref.watch(inputsProvider).traffic);
      }),
  });
  auto& root = benchApp.container();
  // The dark theme, read at the preferences' first use.
  QFile prefs(QDir(benchApp.dataFolder()).filePath(foundation::kPreferencesFileName));
  prefs.open(QIODevice::WriteOnly);
  prefs.write(R"({"preferences_version":7,"theme_mode":"dark"})");
  prefs.close();
  testing::spinUntil([&] { return root.read(i18n::translationsProvider).hasValue(); }, 5000ms);

  auto appRoot = std::make_unique<ui::AppRoot>(root, *view);
  auto locale = app::applyLocale(root, *appRoot);
  appRoot->attach();
  view->allowFirstFrame();
  view->window()->resize(1280, 800);
  view->window()->show();
  testing::spinFor(300ms);
  // With a profile the router shows home.
  appRoot->router()->go(QStringLiteral("/home"));
  testing::spinFor(500ms);

  auto inputs = root.notifier(inputsProvider);
  inputs->set({.status = Status::connecting});
  testing::spinFor(300ms);
  // A warm-up run: what loads on first use is not the orb's animation. Offscreen nothing is drawn
  // without a request; the window is asked for frames throughout.
  bench::measureFrames(*view->window(), {.ms = 1000, .keepDrawing = true});
  const auto connecting =
      bench::measureFrames(*view->window(), {.ms = seconds * 1000, .keepDrawing = true});

  std::uint64_t total = 0;
  int step = 0;
  inputs->set({.status = Status::connected, .latency = 45});
  testing::spinFor(300ms);
  const auto figuresArrive = [&] {
    ++step;
    total += 180'000 + step * 1'000;
    inputs->set({.status = Status::connected,
                 .latency = 40 + step % 20,
                 .traffic = {.uplink = 12'000u + step * 10u,
                             .downlink = 720'000u + step * 100u,
                             .downlinkTotal = total}});
  };
  const auto connected = bench::measureFrames(
      *view->window(), {.ms = seconds * 1000, .step = figuresArrive, .keepDrawing = true});

  std::printf("home frames, %d s per phase (target: no UI-thread stall over 16 ms)\n", seconds);
  for (const auto& [name, f] : {std::pair{"connecting, ring spinning", connecting},
                                std::pair{"connected, statistics 4/s", connected}})
    std::printf(
        "%s: worst stall %.1f ms (at %.0f ms), %d stalls over 16 ms, worst frame %.1f ms, "
        "%d frames\n",
        name, f.stalls.worstMs, f.stalls.worstAtMs, f.stalls.over16, f.worstFrameMs, f.frames);

  view->attachRootItem(nullptr);
  locale = {};
  appRoot.reset();
  return 0;
}
