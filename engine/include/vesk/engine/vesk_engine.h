// The UI engine's plain C interface. The host programs (Windows and Linux) drive the engine only
// through these functions; the app module and the plug-ins use them too.
#ifndef VESK_ENGINE_VESK_ENGINE_H_
#define VESK_ENGINE_VESK_ENGINE_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(VESK_ENGINE_BUILDING)
#define VESK_ENGINE_EXPORT __declspec(dllexport)
#else
#define VESK_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define VESK_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeskEngine_* VeskEngineRef;
typedef struct VeskViewController_* VeskViewControllerRef;
typedef struct VeskView_* VeskViewRef;
typedef struct VeskPluginRegistrar_* VeskPluginRegistrarRef;

// A native window handle: an HWND on Windows, the platform window id elsewhere.
typedef intptr_t VeskNativeWindow;
// A native monitor handle: an HMONITOR on Windows, a screen index elsewhere.
typedef intptr_t VeskNativeMonitor;

// The name of the entry point the engine calls in the app module.
#define VESK_APP_ENTRY_POINT "vesk_app_main"

// The entry point of the app module: the engine that loaded it and the launch arguments (UTF-8,
// without the program name). Called once, when the engine starts running.
typedef void (*VeskAppEntryPoint)(VeskEngineRef engine, int argc, const char* const* argv);

typedef struct {
  // Folder of the engine's assets (the app's QML and images).
  const char* assets_path;
  // Unicode data file; the Qt implementation uses the system's and ignores it.
  const char* icu_data_path;
  // The app module (a shared library); NULL makes an engine without an app (tests).
  const char* app_library_path;
  // Name of the module's entry point; NULL means VESK_APP_ENTRY_POINT.
  const char* entrypoint;
  int entrypoint_argc;
  const char* const* entrypoint_argv;
  // The two default settings: 0 asks for the platform's default renderer and GPU.
  int renderer_preference;
  int gpu_preference;
} VeskEngineProperties;

// Creates an engine; NULL on failure (the reason goes to standard error).
VESK_ENGINE_EXPORT VeskEngineRef VeskEngineCreate(const VeskEngineProperties* properties);
// Destroys an engine that no view controller has taken over.
VESK_ENGINE_EXPORT bool VeskEngineDestroy(VeskEngineRef engine);
// The registrar for a plug-in's registration name; NULL when the engine is not running.
VESK_ENGINE_EXPORT VeskPluginRegistrarRef VeskEngineGetRegistrarForPlugin(VeskEngineRef engine,
                                                                          const char* plugin_name);
// Makes the engine read the system's fonts again.
VESK_ENGINE_EXPORT void VeskEngineReloadSystemFonts(VeskEngineRef engine);
// The service a plug-in published under its registration name; NULL when there is none.
VESK_ENGINE_EXPORT void* VeskEngineFindPluginService(VeskEngineRef engine, const char* plugin_name);

// Creates a view controller of a size in physical pixels that takes over the engine and starts
// it (the app module's entry point runs). NULL on failure; the engine is then destroyed.
VESK_ENGINE_EXPORT VeskViewControllerRef VeskViewControllerCreate(int width, int height,
                                                                  VeskEngineRef engine);
// Destroys the view controller, its view and the engine it took over.
VESK_ENGINE_EXPORT void VeskViewControllerDestroy(VeskViewControllerRef controller);
VESK_ENGINE_EXPORT VeskEngineRef VeskViewControllerGetEngine(VeskViewControllerRef controller);
VESK_ENGINE_EXPORT VeskViewRef VeskViewControllerGetView(VeskViewControllerRef controller);
// Schedules a frame of the view.
VESK_ENGINE_EXPORT void VeskViewControllerForceRedraw(VeskViewControllerRef controller);
// Offers a top-level window message to the engine; true when it handled it, with its result.
VESK_ENGINE_EXPORT bool VeskViewControllerHandleTopLevelWindowProc(
    VeskViewControllerRef controller, VeskNativeWindow window, uint32_t message, uintptr_t wparam,
    intptr_t lparam, intptr_t* result);

// The native window of a view, which the host makes the child of its own window.
VESK_ENGINE_EXPORT VeskNativeWindow VeskViewGetNativeWindow(VeskViewRef view);

// The DPI of a monitor (96 when it cannot be told).
VESK_ENGINE_EXPORT unsigned int VeskDesktopGetDpiForMonitor(VeskNativeMonitor monitor);
// Makes the engine's output follow the process's standard streams after they were reopened.
VESK_ENGINE_EXPORT void VeskDesktopResyncOutputStreams(void);

// Runs the engine's event loop until the application quits; the exit code. The Windows host runs
// its own message loop instead.
VESK_ENGINE_EXPORT int VeskEngineRunEventLoop(VeskEngineRef engine);

// Plug-in side: publishes the plug-in's service under its registration name. The engine owns the
// service from now on and calls `destroy` on it when the engine ends.
VESK_ENGINE_EXPORT void VeskPluginRegistrarPublish(VeskPluginRegistrarRef registrar, void* service,
                                                   void (*destroy)(void* service));
// The engine's view, for plug-ins that act on the window.
VESK_ENGINE_EXPORT VeskViewRef VeskPluginRegistrarGetView(VeskPluginRegistrarRef registrar);

// A plug-in's hook on the host's top-level window messages: true when it handled the message, with
// its result. The engine offers each message it is offered to its plug-ins' hooks first, in the
// order they were added; the hooks live as long as the engine.
typedef bool (*VeskTopLevelWindowProcDelegate)(VeskNativeWindow window, uint32_t message,
                                               uintptr_t wparam, intptr_t lparam, intptr_t* result,
                                               void* user_data);
VESK_ENGINE_EXPORT void VeskPluginRegistrarAddTopLevelWindowProcDelegate(
    VeskPluginRegistrarRef registrar, VeskTopLevelWindowProcDelegate delegate, void* user_data);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VESK_ENGINE_VESK_ENGINE_H_
