// Registration of the window manager plug-in with the engine.
#ifndef VESK_PLUGINS_WINDOW_MANAGER_PLUGIN_H_
#define VESK_PLUGINS_WINDOW_MANAGER_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_WINDOW_MANAGER_EXPORT __declspec(dllexport)
#else
// Keeps the entry point in the shared library's dynamic symbol table even when the library is
// built with hidden visibility; the loader could not resolve the host's call otherwise.
#define VESK_WINDOW_MANAGER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

VESK_WINDOW_MANAGER_EXPORT void VeskWindowManagerPluginRegisterWithRegistrar(
    VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_WINDOW_MANAGER_PLUGIN_H_
