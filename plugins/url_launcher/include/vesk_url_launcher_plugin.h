// Registration of the url launcher plug-in with the engine.
#ifndef VESK_PLUGINS_URL_LAUNCHER_PLUGIN_H_
#define VESK_PLUGINS_URL_LAUNCHER_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_URL_LAUNCHER_EXPORT __declspec(dllexport)
#else
// Has an effect when the build hides symbols by default: this function then stays exported.
#define VESK_URL_LAUNCHER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// C linkage fixes the symbol to this exact name; renaming the function changes the library's
// interface.
VESK_URL_LAUNCHER_EXPORT void VeskUrlLauncherPluginRegisterWithRegistrar(
    VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_URL_LAUNCHER_PLUGIN_H_
