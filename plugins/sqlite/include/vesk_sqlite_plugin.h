// Registration of the sqlite plug-in with the engine.
#ifndef VESK_PLUGINS_SQLITE_PLUGIN_H_
#define VESK_PLUGINS_SQLITE_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_SQLITE_EXPORT __declspec(dllexport)
#else
// Marks the function as part of the library's public symbols, whatever visibility the build sets
// by default.
#define VESK_SQLITE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Unmangled through C linkage, so it cannot be overloaded.
VESK_SQLITE_EXPORT void VeskSqlitePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_SQLITE_PLUGIN_H_
