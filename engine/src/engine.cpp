// The engine's C interface on Qt: one Qt application per process, the app module loaded from its
// library, the plug-ins' services by name and one view.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

#include "engine_state.h"
#include "vesk/engine/view_host.h"

namespace {

// Set when the queued startApp runs, not when the engine is created; cleared when that engine is
// destroyed.
VeskEngineRef gCurrentEngine = nullptr;

// The Qt application needs argc and argv that outlive it.
int gArgc = 1;
// A writable array rather than a literal, since QApplication takes char** and may change the
// arguments.
char gProgramName[] = "VeskVPN";
char* gArgv[] = {gProgramName, nullptr};

void report(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "engine: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
}

void startApp(VeskEngine_* engine) {
  gCurrentEngine = engine;
  // An engine without an app module still becomes the current one.
  if (!engine->appLibrary) return;
  // VeskEngineCreate has already resolved this name and refuses a module without it, so the
  // pointer is called unchecked.
  auto entry =
      reinterpret_cast<VeskAppEntryPoint>(engine->appLibrary->resolve(engine->entrypoint.c_str()));
  // The array lasts only for the call and its strings belong to the engine, so an entry point that
  // keeps the array must copy it. The closing null is not counted in argc.
  std::vector<const char*> argv;
  argv.reserve(engine->arguments.size() + 1);
  for (const auto& argument : engine->arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  entry(engine, static_cast<int>(engine->arguments.size()), argv.data());
}

}  // namespace

namespace vesk::engine {

ViewHost* viewHostOf(VeskEngineRef engine) { return engine ? engine->view.get() : nullptr; }
VeskEngineRef currentEngine() { return gCurrentEngine; }

}  // namespace vesk::engine

extern "C" {

// Copies what it keeps from the properties, so the caller may free them afterwards. Null strings
// become empty, except the entry point, which falls back to VESK_APP_ENTRY_POINT.
VeskEngineRef VeskEngineCreate(const VeskEngineProperties* properties) {
  if (!properties) {
    report("no engine properties");
    return nullptr;
  }
  // Held by a unique_ptr until the end, so that the early returns below free the half-made engine.
  auto engine = std::make_unique<VeskEngine_>();
  engine->assetsPath = properties->assets_path ? properties->assets_path : "";
  engine->appLibraryPath = properties->app_library_path ? properties->app_library_path : "";
  engine->entrypoint = properties->entrypoint ? properties->entrypoint : VESK_APP_ENTRY_POINT;
  for (int i = 0; i < properties->entrypoint_argc; ++i)
    engine->arguments.emplace_back(properties->entrypoint_argv[i] ? properties->entrypoint_argv[i]
                                                                  : "");

  // Qt allows one application object per process, so a further engine uses the one that is there.
  if (!QCoreApplication::instance()) {
    // The tray needs the widgets flavour of the application.
    new QApplication(gArgc, gArgv);
    engine->ownsApplication = true;
  }
  if (!engine->appLibraryPath.empty()) {
    engine->appLibrary = std::make_unique<QLibrary>(QString::fromStdString(engine->appLibraryPath));
    if (!engine->appLibrary->load()) {
      report("cannot load the app module", engine->appLibrary->errorString().toStdString());
      return nullptr;
    }
    // Checked here so that a wrong module fails at creation, while the caller can still react, and
    // not later in the event loop.
    if (!engine->appLibrary->resolve(engine->entrypoint.c_str())) {
      report("the app module has no entry point", engine->entrypoint);
      return nullptr;
    }
  }
  return engine.release();
}

bool VeskEngineDestroy(VeskEngineRef engine) {
  if (!engine) return false;
  // Services end in reverse order of publication, so one may still use those published before it:
  // A, B, C end as C, B, A. The view goes after them, because a service may hold its handle until
  // its destroy call.
  for (auto it = engine->services.rbegin(); it != engine->services.rend(); ++it)
    if (it->second.destroy) it->second.destroy(it->second.service);
  engine->services.clear();
  engine->view.reset();
  if (gCurrentEngine == engine) gCurrentEngine = nullptr;
  // The app module stays loaded: its code may still be on the stack of queued work.
  delete engine;
  return true;
}

VeskPluginRegistrarRef VeskEngineGetRegistrarForPlugin(VeskEngineRef engine,
                                                       const char* plugin_name) {
  // An engine counts as running once VeskViewControllerCreate has given it a view, which is before
  // the app's entry point is called.
  if (!engine || !engine->running || !plugin_name) {
    report("registrar asked of an engine that is not running");
    return nullptr;
  }
  // The first request for a name creates an empty slot that is filled below; later requests get
  // the same registrar. The map owns it through a pointer, so the handle stays valid until the
  // engine is deleted.
  auto& registrar = engine->registrars[plugin_name];
  if (!registrar)
    registrar = std::make_unique<VeskPluginRegistrar_>(VeskPluginRegistrar_{engine, plugin_name});
  return registrar.get();
}

void VeskEngineReloadSystemFonts(VeskEngineRef engine) {
  if (!engine || !qApp) return;
  // Re-applying the default font makes Qt ask the platform for the system font again.
  QGuiApplication::setFont(QFont());
}

void* VeskEngineFindPluginService(VeskEngineRef engine, const char* plugin_name) {
  if (!engine || !plugin_name) return nullptr;
  // Searches in publication order, so of two services under one name the earlier is found; the
  // later one is still destroyed with the engine.
  for (auto& [name, published] : engine->services)
    if (name == plugin_name) return published.service;
  return nullptr;
}

// Takes the engine over even when it fails: a size such as 0 by 600 destroys it, and the caller
// must not destroy it again.
VeskViewControllerRef VeskViewControllerCreate(int width, int height, VeskEngineRef engine) {
  if (!engine) return nullptr;
  if (width <= 0 || height <= 0) {
    report("view size must be positive");
    VeskEngineDestroy(engine);
    return nullptr;
  }
  // The view has to exist before the host registers its plug-ins, since they can ask their
  // registrar for it at once.
  engine->view = std::make_unique<vesk::engine::ViewHostImpl>(width, height);
  engine->running = true;
  auto controller = new VeskViewController_{engine};
  // The app starts from the event loop, after the host has registered its plug-ins.
  QMetaObject::invokeMethod(
      qApp, [engine] { startApp(engine); }, Qt::QueuedConnection);
  return controller;
}

// The engine goes with the controller, so handles got from either, such as the view or a
// registrar, are dead afterwards.
void VeskViewControllerDestroy(VeskViewControllerRef controller) {
  if (!controller) return;
  VeskEngineDestroy(controller->engine);
  delete controller;
}

VeskEngineRef VeskViewControllerGetEngine(VeskViewControllerRef controller) {
  return controller ? controller->engine : nullptr;
}

VeskViewRef VeskViewControllerGetView(VeskViewControllerRef controller) {
  if (!controller || !controller->engine->view) return nullptr;
  // The handle is the ViewHostImpl pointer itself. VeskViewGetNativeWindow casts it back to that
  // type, so both places must name the same class.
  return reinterpret_cast<VeskViewRef>(controller->engine->view.get());
}

void VeskViewControllerForceRedraw(VeskViewControllerRef controller) {
  if (controller && controller->engine->view) controller->engine->view->window()->update();
}

// The first hook that returns true ends the search, and later hooks do not see the message. The
// result is left to that hook to fill in; false means none took it.
bool VeskViewControllerHandleTopLevelWindowProc(VeskViewControllerRef controller,
                                                VeskNativeWindow window, uint32_t message,
                                                uintptr_t wparam, intptr_t lparam,
                                                intptr_t* result) {
  if (!controller) return false;
  // The plug-ins' hooks see the message first; Qt runs its own window procedures for the rest.
  for (auto [delegate, userData] : controller->engine->windowProcDelegates)
    if (delegate(window, message, wparam, lparam, result, userData)) return true;
  return false;
}

VeskNativeWindow VeskViewGetNativeWindow(VeskViewRef view) {
  if (!view) return 0;
  auto* host = reinterpret_cast<vesk::engine::ViewHostImpl*>(view);
  // winId creates the native window if there is none yet, so this works before the window is
  // shown.
  return static_cast<VeskNativeWindow>(host->window()->winId());
}

unsigned int VeskDesktopGetDpiForMonitor(VeskNativeMonitor monitor) {
  if (!qApp) return 96;
  const auto screens = QGuiApplication::screens();
  if (screens.isEmpty()) return 96;
  // The handle is used as a screen index, and one out of range means the first screen. A pixel
  // ratio of 1.5 then gives 144.
  const auto index = monitor >= 0 && monitor < screens.size() ? monitor : 0;
  return static_cast<unsigned int>(96.0 * screens[static_cast<int>(index)]->devicePixelRatio());
}

void VeskDesktopResyncOutputStreams(void) {
  std::fflush(stdout);
  std::fflush(stderr);
}

int VeskEngineRunEventLoop(VeskEngineRef engine) {
  if (!engine || !qApp) return 1;
  return QCoreApplication::exec();
}

// A null service is dropped without a report and its destroy is not called. A null destroy is
// accepted: the service can be found, but the engine does not free it.
void VeskPluginRegistrarPublish(VeskPluginRegistrarRef registrar, void* service,
                                void (*destroy)(void* service)) {
  if (!registrar || !service) return;
  registrar->engine->services.emplace_back(registrar->name, PublishedService{service, destroy});
}

void VeskPluginRegistrarAddTopLevelWindowProcDelegate(VeskPluginRegistrarRef registrar,
                                                      VeskTopLevelWindowProcDelegate delegate,
                                                      void* user_data) {
  if (!registrar || !delegate) return;
  // user_data goes back to the hook untouched with each message, so it must stay valid for as long
  // as messages are offered.
  registrar->engine->windowProcDelegates.emplace_back(delegate, user_data);
}

VeskViewRef VeskPluginRegistrarGetView(VeskPluginRegistrarRef registrar) {
  if (!registrar || !registrar->engine->view) return nullptr;
  return reinterpret_cast<VeskViewRef>(registrar->engine->view.get());
}

}  // extern "C"
