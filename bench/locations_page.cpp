// The locations page with a profile of 500 outbounds, connected to the stand-in core over
// loopback, offscreen: while the list scrolls from end to end, while the sort mode changes four
// times a second, and while the core's latency tests stream their results into the list, a 60 Hz
// timer on the UI thread records how late it fires and the window's frames are timed. Prints the
// worst stall, the stalls over 16 ms and the worst frame of each phase; the target is no stall
// over 16 ms. On a machine shared with other work a single stall can be the scheduler's: run it
// again before reading one as the app's.
// Usage: bench_locations_page [seconds per phase, default 5]

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "async/unhandled_errors.h"
#include "core/native/core_library.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/service/core_restart_signal.h"
#include "core/service/core_service.h"
#include "core/state/connection_notifier.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"
#include "profiles/locations/proxies_sort_notifier.h"
#include "secure_store/config_key_store.h"
#include "ui/locations/locations_model.h"
#include "ui/qml_modules.h"
#include "ui/viewmodels/view_model.h"
#include "vesk/plugins/secure_storage.h"

namespace {

using namespace vesk;
using namespace std::chrono_literals;

constexpr int kOutbounds = 500;
constexpr int kListeners = 8;

// The secure store's backend in memory: the bench measures the page, not the keyring.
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

// Servers on loopback that the latency tests reach: each takes a connection and closes it.
class LoopbackServers {
 public:
  LoopbackServers() {
    for (int i = 0; i < kListeners; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(fd, 1024) != 0)
        throw std::runtime_error("cannot listen on loopback");
      socklen_t size = sizeof address;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
      fds_.push_back(fd);
      ports_.push_back(ntohs(address.sin_port));
    }
    thread_ = std::jthread([fds = fds_](std::stop_token stop) {
      std::vector<pollfd> waiting;
      waiting.reserve(fds.size());
      for (const int fd : fds) waiting.push_back(pollfd{fd, POLLIN, 0});
      while (!stop.stop_requested()) {
        if (::poll(waiting.data(), waiting.size(), 50) <= 0) continue;
        for (const auto& entry : waiting)
          if (entry.revents & POLLIN)
            if (const int client = ::accept(entry.fd, nullptr, nullptr); client >= 0)
              ::close(client);
      }
    });
  }
  ~LoopbackServers() {
    thread_.request_stop();
    thread_.join();
    for (const int fd : fds_) ::close(fd);
  }
  int port(int index) const { return ports_[static_cast<std::size_t>(index % kListeners)]; }

 private:
  std::vector<int> fds_;
  std::vector<int> ports_;
  std::jthread thread_;
};

// 500 locations in 25 countries, so the sorts have something to order.
std::string benchConfig(const LoopbackServers& servers) {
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

void spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool spinUntil(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

struct Figures {
  double worstStallMs = 0;
  double worstFrameMs = 0;
  int frames = 0;
  int stallsOver16 = 0;
};

// Runs the event loop for `ms` while a 60 Hz timer and the window's frames are timed; `step` runs
// every `stepMs`.
Figures measure(QQuickWindow& window, int ms, int stepMs, const std::function<void()>& step) {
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
    figures.worstStallMs = std::max(figures.worstStallMs, double(now - expected));
    expected = now + 16;
  });
  QTimer stepper;
  stepper.setTimerType(Qt::PreciseTimer);
  stepper.setInterval(stepMs);
  QObject::connect(&stepper, &QTimer::timeout, step);
  QElapsedTimer frame;
  frame.start();
  auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    figures.worstFrameMs = std::max(figures.worstFrameMs, frame.nsecsElapsed() / 1e6);
    frame.restart();
    ++figures.frames;
  });
  probe.start();
  stepper.start();
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QObject::disconnect(swapped);
  return figures;
}

int freeLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

QCoro::Task<void> prepare(foundation::ProviderContainer& container, std::string config, bool& done,
                          std::string& error) {
  try {
    co_await container.future(foundation::sharedPreferencesProvider);
    auto profiles = co_await container.future(profiles::profileRepositoryProvider);
    const auto stored = co_await profiles->storeProfile(
        "bench", false, config,
        foundation::ProfileEntriesCompanion{
            .id = std::string("bench"),
            .type = foundation::ProfileType::remote,
            .active = true,
            .name = std::string("Bench"),
            .url = std::optional<std::string>("https://bench.example"),
            .lastUpdate = QDateTime::currentDateTimeUtc(),
            .profileOverride = std::optional<std::string>(R"({"mixed-port": 0})")});
    if (!stored) throw std::runtime_error("the bench profile was not stored");
    co_await container.future(profiles::activeProfileProvider);
    auto service = container.read(core::veskCoreServiceProvider);
    if (const auto setUp = co_await service->setupCore(); !setUp)
      throw std::runtime_error(setUp.error());
    container.notifier(core::coreRestartSignalProvider)->increment();
    co_await container.future(core::connectionNotifierProvider);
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
  foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>(),
                          foundation::LogOptions{.minimumLevel = foundation::LogLevel::warning});
  core::setCoreLibraryFolder(VESK_BIN_DIR);

  QTemporaryDir dir;
  auto db = std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
      .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                   .supportDirectory = [path = dir.path()] { return path; }}});
  LoopbackServers servers;
  MemorySecureStorage storage;
  foundation::ProviderContainer container(std::vector<foundation::Override>{
      foundation::dbProvider.overrideWithValue(db),
      foundation::appDirectoriesProvider.overrideWithValue(
          foundation::AppDirectories{dir.path(), QDir::tempPath(), dir.path()}),
      foundation::configKeyStoreProvider.overrideWith([&storage](foundation::Ref&) {
        return std::make_shared<foundation::ConfigKeyStore>(
            std::make_shared<foundation::SecureStore>(&storage));
      }),
      core::veskCoreServiceProvider.overrideWith([port = freeLoopbackPort()](foundation::Ref& ref) {
        return core::CoreService::create(ref, port);
      })});
  auto keep = container.listen(core::connectionNotifierProvider, [](const auto*, const auto&) {});
  spinUntil([&] { return container.read(i18n::translationsProvider).hasValue(); }, 5000);

  bool prepared = false;
  std::string error;
  foundation::runDetached(prepare(container, benchConfig(servers), prepared, error));
  if (!spinUntil([&] { return prepared; }, 20000) || !error.empty()) {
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
  const bool listed = spinUntil(
      [&] {
        if (model->rows()->count() < kOutbounds) return false;
        return std::ranges::all_of(model->rows()->rows(),
                                   [](const auto& row) { return row.delayClass != "untested"; });
      },
      30000);
  if (!listed) {
    std::fprintf(stderr, "bench_locations_page: the list never showed every result\n");
    return 1;
  }
  spin(500);

  // From end to end and back, 60 px a frame.
  double direction = 1;
  const auto scrolled = measure(window, seconds * 1000, 16, [&] {
    const double height = list->property("contentHeight").toDouble() - list->height();
    double y = list->property("contentY").toDouble() + direction * 60;
    if (y >= height || y <= 0) direction = -direction;
    list->setProperty("contentY", std::clamp(y, 0.0, height));
  });
  // Name, latency, usage, the core's order, four times a second.
  int next = 0;
  const auto sorted = measure(window, seconds * 1000, 250, [&] {
    next = (next + 1) % 4;
    model->setSort(next);
  });
  model->setSort(2);
  spin(300);
  // A latency test of all 500 every 1.5 s, the list sorted by latency.
  const auto tested = measure(window, seconds * 1000, 1500, [&] {
    container.notifier(core::activeProxyNotifierProvider)->testActiveLocation();
  });

  std::printf(
      "locations page, %d outbounds, %d s per phase (target: no UI-thread stall over 16 ms)\n",
      kOutbounds, seconds);
  for (const auto& [name, f] :
       {std::pair{"scrolling end to end", scrolled}, std::pair{"sort changed 4/s", sorted},
        std::pair{"latency tests streaming in", tested}})
    std::printf("%s: worst stall %.1f ms, %d stalls over 16 ms, worst frame %.1f ms, %d frames\n",
                name, f.worstStallMs, f.stallsOver16, f.worstFrameMs, f.frames);

  delete page;
  ui::ProviderScope::set(nullptr);
  foundation::runDetached(container.notifier(core::connectionNotifierProvider)->toggleConnection());
  spin(300);
  return 0;
}
