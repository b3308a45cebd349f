// Registration of the display plug-in with the engine.
#ifndef VESK_PLUGINS_DISPLAY_PLUGIN_H_
#define VESK_PLUGINS_DISPLAY_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_DISPLAY_EXPORT __declspec(dllexport)
#else
// Keeps the function visible in the shared library even when the build hides symbols by default.
#define VESK_DISPLAY_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// C linkage leaves the name unmangled, the same from every compiler.
VESK_DISPLAY_EXPORT void VeskDisplayPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_DISPLAY_PLUGIN_H_
