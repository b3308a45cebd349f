#pragma once

// The desktop shell on a real engine: the engine's window and its plug-ins, a root container
// over a private preference store, the connection the shell follows as a state the test sets,
// and (on demand) the root view with its dialog layer.

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include "account/notices/in_app_notification_controller.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "module/translations_step.h"
#include "plugin_registration.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"
#include "ui/platform/plugin_providers.h"
#include "ui/qml_modules.h"
#include "ui/root/app_root.h"
#include "ui/shell/shell_connection.h"
#include "vesk/engine/view_host.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"

namespace vesk::testing {

// The connection actions the shell starts, counted; the abort can be held back.
class RecordingConnection : public ui::ShellConnection {
 public:
  QCoro::Task<void> toggleConnection() override {
    ++toggles;
    co_return;
  }
  QCoro::Task<void> abortConnection() override {
    ++aborts;
    if (onAbort) onAbort();
    while (holdAbort) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  }
  int toggles = 0;
  int aborts = 0;
  bool holdAbort = false;
  std::function<void()> onAbort;
};

template <class T>
class Settable : public foundation::Notifier<T> {
 public:
  explicit Settable(T initial) : initial_(initial) {}
  T build() override { return initial_; }
  void set(T value) { this->setState(value); }

 private:
  T initial_;
};

inline foundation::NotifierProvider<Settable<ui::ShellConnectionStatus>> testStatusProvider(
    "testStatusProvider", foundation::Lifetime::keepAlive, [] {
      return std::make_shared<Settable<ui::ShellConnectionStatus>>(
          ui::ShellConnectionStatus::disconnected);
    });
inline foundation::NotifierProvider<Settable<int>> testLatencyProvider(
    "testLatencyProvider", foundation::Lifetime::keepAlive,
    [] { return std::make_shared<Settable<int>>(0); });
inline foundation::NotifierProvider<Settable<bool>> testHasProfileProvider(
    "testHasProfileProvider", foundation::Lifetime::keepAlive,
    [] { return std::make_shared<Settable<bool>>(true); });

// One engine for the whole program, as in the real process: a view and the nine plug-ins.
inline VeskEngineRef shellEngine() {
  static VeskEngineRef engine = [] {
    // A runtime folder of the program's own: the one-instance socket of another test program
    // would otherwise take this one's probe for a second start and bring its window forward.
    static QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    VeskEngineProperties properties{};
    auto* created = VeskEngineCreate(&properties);
    VeskViewControllerCreate(800, 600, created);
    runner::registerPlugins(created);
    spinUntil([created] { return engine::currentEngine() == created; });
    ui::registerQmlModules();
    return created;
  }();
  return engine;
}

class ShellFixture {
 public:
  // `extra`: further overrides of the test (the database in a folder of its own, a verdict).
  explicit ShellFixture(const QByteArray& preferences = R"({"preferences_version":7})",
                        std::vector<foundation::Override> extra = {}) {
    engine_ = shellEngine();
    QFile file(QDir(store_.path()).filePath(foundation::kPreferencesFileName));
    file.open(QIODevice::WriteOnly);
    file.write(preferences);
    file.close();
    connection = std::make_shared<RecordingConnection>();
    auto recording = connection;
    std::vector<foundation::Override> overrides{
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{store_.path(), store_.path(), store_.path()}),
        ui::shellConnectionProvider.overrideWithValue(recording),
        ui::shellConnectionStatusProvider.overrideWith([](foundation::Ref& ref) {
          return foundation::AsyncValue<ui::ShellConnectionStatus>::data(
              ref.watch(testStatusProvider));
        }),
        ui::activeLatencyProvider.overrideWith([](foundation::Ref& ref) {
          return foundation::AsyncValue<int>::data(ref.watch(testLatencyProvider));
        }),
        profiles::hasAnyProfileProvider.overrideWith([](foundation::Ref& ref) {
          return foundation::Stream<bool>::single(ref.watch(testHasProfileProvider));
        })};
    overrides.insert(overrides.end(), extra.begin(), extra.end());
    root_ = std::make_unique<foundation::ProviderContainer>(std::move(overrides));
    spinUntil([this] { return root_->read(i18n::translationsProvider).hasValue(); });
  }
  ~ShellFixture() {
    if (auto* view = engine::viewHostOf(engine_)) view->attachRootItem(nullptr);
    locale_ = {};
    appRoot_.reset();
    root_.reset();
  }

  foundation::ProviderContainer& container() { return *root_; }
  engine::ViewHost& view() { return *engine::viewHostOf(engine_); }
  QQuickWindow& window() { return *view().window(); }
  plugins::WindowManager& windowPlugin() { return *root_->read(ui::windowManagerPluginProvider); }
  plugins::Tray& trayPlugin() { return *root_->read(ui::trayPluginProvider); }
  QSystemTrayIcon* trayIcon() { return trayPlugin().findChild<QSystemTrayIcon*>(); }
  QString storePath(const QString& name) const { return QDir(store_.path()).filePath(name); }

  // The root view with its router, dialogs and toasts, as start-up attaches it.
  ui::AppRoot& attachRoot() {
    appRoot_ = std::make_unique<ui::AppRoot>(*root_, view());
    locale_ = app::applyLocale(*root_, *appRoot_);
    appRoot_->attach();
    view().allowFirstFrame();
    spinFor(std::chrono::milliseconds(100));
    return *appRoot_;
  }

  void setStatus(ui::ShellConnectionStatus status) {
    root_->notifier(testStatusProvider)->set(status);
  }
  void setLatency(int latency) { root_->notifier(testLatencyProvider)->set(latency); }

  std::shared_ptr<RecordingConnection> connection;

 private:
  VeskEngineRef engine_ = nullptr;
  QTemporaryDir store_;
  std::unique_ptr<foundation::ProviderContainer> root_;
  std::unique_ptr<ui::AppRoot> appRoot_;
  foundation::ProviderSubscription locale_;
};

}  // namespace vesk::testing
