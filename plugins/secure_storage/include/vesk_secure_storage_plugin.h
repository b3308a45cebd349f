// Registration of the secure storage plug-in with the engine.
#ifndef VESK_PLUGINS_SECURE_STORAGE_PLUGIN_H_
#define VESK_PLUGINS_SECURE_STORAGE_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_SECURE_STORAGE_EXPORT __declspec(dllexport)
#else
// Overrides a hidden default visibility for this one function, so other modules can still link to
// it.
#define VESK_SECURE_STORAGE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The symbol is the plain function name, because of the C linkage around it.
VESK_SECURE_STORAGE_EXPORT void VeskSecureStoragePluginRegisterWithRegistrar(
    VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_SECURE_STORAGE_PLUGIN_H_
