// Registration of the runtime plug-in with the engine.
#ifndef VESK_PLUGINS_RUNTIME_PLUGIN_H_
#define VESK_PLUGINS_RUNTIME_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_RUNTIME_EXPORT __declspec(dllexport)
#else
// Needed when the library is built with hidden visibility, which would otherwise leave the
// function out of its dynamic symbols.
#define VESK_RUNTIME_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Declared with C linkage, so its symbol carries no parameter types.
VESK_RUNTIME_EXPORT void VeskRuntimePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_RUNTIME_PLUGIN_H_
