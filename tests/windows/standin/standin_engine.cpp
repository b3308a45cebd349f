// A stand-in for the engine library: the engine's C interface over a plain child window. It
// records what the host asks of it (VESK_STANDIN_LOG) and obeys switches read at each call:
//   VESK_STANDIN_FAIL   "engine" (no engine), "view-controller" (no controller), "view" (a
//                       controller without a view)
//   VESK_STANDIN_DPI    the DPI every monitor reports (96 when unset)
//   VESK_STANDIN_CLAIM  messages the engine handles itself, as "0x0005,0x001d"; each answers 77
#include <windows.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "standin_log.h"
#include "vesk/engine/vesk_engine.h"

using vesk::standin::environment;
using vesk::standin::hex;
using vesk::standin::record;

namespace {

constexpr intptr_t kClaimedResult = 77;
// In the range Windows leaves to applications, so no system message shares the number.
constexpr UINT kStartAppMessage = WM_APP + 1;
constexpr wchar_t kViewClassName[] = L"VeskStandinView";

// A published object and the way to free it. `destroy` may be null, and then the engine leaves the
// object alone.
struct Service {
  std::string name;
  void* service;
  void (*destroy)(void*);
};

struct Delegate {
  VeskTopLevelWindowProcDelegate delegate;
  void* userData;
};

// Finds the module that contains this function's own address, since a null module name would give
// the executable instead. The reference count is left unchanged, so the handle must not be freed.
HMODULE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

// The first call measures, the second converts. The length is passed explicitly, so no terminator
// is counted, and empty text gives an empty string.
std::wstring wide(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// Base 0 lets std::stoul take the notation from the prefix: "0x001d" is read as hexadecimal 29,
// "29" as decimal. Empty items are skipped; the others must be numbers, or std::stoul throws.
bool claims(uint32_t message) {
  std::stringstream list(environment(L"VESK_STANDIN_CLAIM"));
  std::string item;
  while (std::getline(list, item, ',')) {
    if (!item.empty() && std::stoul(item, nullptr, 0) == message) return true;
  }
  return false;
}

// Pads to at least four digits, so message 5 is recorded as "0x0005", the same form the claim
// switch uses.
std::string hexMessage(uint32_t message) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04x", message);
  return text;
}

}  // namespace

// Owned by the engine it points back to. The engine holds registrars through unique_ptr, so a
// reference already handed out stays valid while the list grows.
struct VeskPluginRegistrar_ {
  VeskEngine_* engine;
  std::string name;
};

struct VeskView_ {
  HWND window = nullptr;
};

struct VeskEngine_ {
  HMODULE app = nullptr;
  VeskAppEntryPoint entryPoint = nullptr;
  std::vector<std::string> arguments;
  bool running = false;
  std::vector<std::unique_ptr<VeskPluginRegistrar_>> registrars;
  std::vector<Service> services;
  std::vector<Delegate> delegates;
  // Not owned: the controller holds the view, and this stays null when the controller was made
  // without one.
  VeskView_* view = nullptr;

  // Delegates go first, then services in the reverse order of publishing: A then B are destroyed
  // as B then A. The app library is freed last, so its code is still loaded while the services are
  // being destroyed.
  ~VeskEngine_() {
    delegates.clear();
    for (auto it = services.rbegin(); it != services.rend(); ++it) {
      if (it->destroy) it->destroy(it->service);
    }
    if (app) FreeLibrary(app);
  }

  // The pointers refer to the engine's own strings, so `arguments` must not change during the
  // call. The array has no closing null, so the app has to go by the count. Without an entry point
  // nothing happens.
  void startApp() {
    if (!entryPoint) return;
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    entryPoint(this, static_cast<int>(argv.size()), argv.data());
  }
};

// Members are destroyed in reverse order, the view before the engine, so the engine's destructor
// must not use its `view` pointer.
struct VeskViewController_ {
  std::unique_ptr<VeskEngine_> engine;
  std::unique_ptr<VeskView_> view;
};

namespace {

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Like a real engine, the app starts from the event loop, after the host registered the
  // plug-ins.
  if (message == kStartAppMessage) {
    // `lparam` is the engine pointer posted by VeskViewControllerCreate. The controller destroys
    // this window before it deletes the engine, and a destroyed window gets no more posted
    // messages.
    reinterpret_cast<VeskEngine_*>(lparam)->startApp();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The class is registered on first use, and a failed registration is tried again at the next call.
// The window starts under HWND_MESSAGE, out of sight, until the host gives it a real parent.
HWND createViewWindow(int width, int height) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = viewProcedure;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kViewClassName;
    registered = RegisterClassW(&windowClass) != 0;
  }
  return CreateWindowExW(0, kViewClassName, L"view", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                         HWND_MESSAGE, nullptr, thisModule(), nullptr);
}

}  // namespace

extern "C" {

// The request is recorded before any failure, so a refused creation shows in the log too. Optional
// strings that are null are written as empty. The caller owns the returned engine until it passes
// it to VeskViewControllerCreate.
VeskEngineRef VeskEngineCreate(const VeskEngineProperties* properties) {
  std::string line = "engine-create assets=" + hex(properties->assets_path) +
                     " icu=" + hex(properties->icu_data_path) + " app=" +
                     hex(properties->app_library_path ? properties->app_library_path : "") +
                     " entrypoint=" + hex(properties->entrypoint ? properties->entrypoint : "") +
                     " argc=" + std::to_string(properties->entrypoint_argc);
  for (int i = 0; i < properties->entrypoint_argc; ++i) {
    line += " " + hex(properties->entrypoint_argv[i]);
  }
  record(line);
  if (environment(L"VESK_STANDIN_FAIL") == "engine") {
    std::fputs("standin engine: failing as asked\n", stderr);
    return nullptr;
  }

  auto engine = std::make_unique<VeskEngine_>();
  for (int i = 0; i < properties->entrypoint_argc; ++i) {
    engine->arguments.emplace_back(properties->entrypoint_argv[i]);
  }
  if (properties->app_library_path) {
    engine->app = LoadLibraryW(wide(properties->app_library_path).c_str());
    // Returning here also deletes the half-built engine; its `app` is still null, so there is no
    // library to free.
    if (!engine->app) {
      record("app-missing");
      std::fputs("standin engine: the app module cannot be loaded\n", stderr);
      return nullptr;
    }
    const char* name = properties->entrypoint ? properties->entrypoint : VESK_APP_ENTRY_POINT;
    // If the module does not export the name, the entry point stays null and startApp later
    // returns without running anything.
    engine->entryPoint = reinterpret_cast<VeskAppEntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(engine->app, name)));
  }
  return engine.release();
}

bool VeskEngineDestroy(VeskEngineRef engine) {
  record("engine-destroy");
  delete engine;
  return true;
}

// The engine counts as running only after VeskViewControllerCreate, so the host must create the
// controller before it registers plug-ins. The request is recorded even when it is refused. The
// registrar lives as long as the engine.
VeskPluginRegistrarRef VeskEngineGetRegistrarForPlugin(VeskEngineRef engine,
                                                       const char* plugin_name) {
  record(std::string("registrar ") + plugin_name);
  if (!engine || !engine->running) {
    std::fputs("standin engine: registrar asked of an engine that is not running\n", stderr);
    return nullptr;
  }
  engine->registrars.push_back(std::make_unique<VeskPluginRegistrar_>(engine, plugin_name));
  return engine->registrars.back().get();
}

void VeskEngineReloadSystemFonts(VeskEngineRef) { record("reload-fonts"); }

// If several services were published under one name, the first one published is returned; an
// unknown name gives null.
void* VeskEngineFindPluginService(VeskEngineRef engine, const char* plugin_name) {
  for (const Service& service : engine->services) {
    if (service.name == plugin_name) return service.service;
  }
  return nullptr;
}

VeskViewControllerRef VeskViewControllerCreate(int width, int height, VeskEngineRef engine) {
  record("view-controller-create " + std::to_string(width) + " " + std::to_string(height));
  // Takes ownership at once, so the engine is deleted on the failure path as well. After this call
  // the caller must not destroy it, whatever was returned.
  std::unique_ptr<VeskEngine_> owned(engine);
  const std::string fail = environment(L"VESK_STANDIN_FAIL");
  if (!owned || fail == "view-controller") return nullptr;

  auto controller = std::make_unique<VeskViewController_>();
  controller->engine = std::move(owned);
  controller->engine->running = true;
  // With "view" the controller and its running engine exist, but there is no window to post the
  // start message to, so the app never starts.
  if (fail != "view") {
    controller->view = std::make_unique<VeskView_>();
    controller->view->window = createViewWindow(width, height);
    controller->engine->view = controller->view.get();
    PostMessageW(controller->view->window, kStartAppMessage, 0,
                 reinterpret_cast<LPARAM>(controller->engine.get()));
  }
  return controller.release();
}

void VeskViewControllerDestroy(VeskViewControllerRef controller) {
  record("view-controller-destroy");
  // The window goes while the engine still exists, so a message handled during its destruction
  // does not meet a deleted engine.
  if (controller->view && controller->view->window) DestroyWindow(controller->view->window);
  delete controller;
}

VeskEngineRef VeskViewControllerGetEngine(VeskViewControllerRef controller) {
  return controller->engine.get();
}

VeskViewRef VeskViewControllerGetView(VeskViewControllerRef controller) {
  return controller->view.get();
}

void VeskViewControllerForceRedraw(VeskViewControllerRef) { record("redraw"); }

// Delegates are asked in the order they were added, and the first that returns true ends the
// search; its message leaves no "claimed" record. Only then does the claim switch count. False
// leaves the message to the host.
bool VeskViewControllerHandleTopLevelWindowProc(VeskViewControllerRef controller,
                                                VeskNativeWindow window, uint32_t message,
                                                uintptr_t wparam, intptr_t lparam,
                                                intptr_t* result) {
  for (const Delegate& delegate : controller->engine->delegates) {
    if (delegate.delegate(window, message, wparam, lparam, result, delegate.userData)) return true;
  }
  if (!claims(message)) return false;
  record("claimed " + hexMessage(message));
  *result = kClaimedResult;
  return true;
}

VeskNativeWindow VeskViewGetNativeWindow(VeskViewRef view) {
  return reinterpret_cast<VeskNativeWindow>(view->window);
}

unsigned int VeskDesktopGetDpiForMonitor(VeskNativeMonitor) {
  record("dpi-query");
  const std::string dpi = environment(L"VESK_STANDIN_DPI");
  return dpi.empty() ? 96 : static_cast<unsigned int>(std::stoul(dpi));
}

void VeskDesktopResyncOutputStreams(void) { record("resync-output"); }

int VeskEngineRunEventLoop(VeskEngineRef) { return 0; }

// Hands the service over to the engine, which passes it to `destroy` at its own end. The
// registrar's name is the key VeskEngineFindPluginService looks for.
void VeskPluginRegistrarPublish(VeskPluginRegistrarRef registrar, void* service,
                                void (*destroy)(void* service)) {
  record("publish " + registrar->name);
  registrar->engine->services.push_back(Service{registrar->name, service, destroy});
}

VeskViewRef VeskPluginRegistrarGetView(VeskPluginRegistrarRef registrar) {
  return registrar->engine->view;
}

void VeskPluginRegistrarAddTopLevelWindowProcDelegate(VeskPluginRegistrarRef registrar,
                                                      VeskTopLevelWindowProcDelegate delegate,
                                                      void* user_data) {
  record("delegate " + registrar->name);
  registrar->engine->delegates.push_back(Delegate{delegate, user_data});
}

}  // extern "C"
