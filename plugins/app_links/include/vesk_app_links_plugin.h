// Registration of the app links plug-in with the engine.
#ifndef VESK_PLUGINS_APP_LINKS_PLUGIN_H_
#define VESK_PLUGINS_APP_LINKS_PLUGIN_H_

#include "vesk/engine/vesk_engine.h"

#if defined(_WIN32)
#define VESK_APP_LINKS_EXPORT __declspec(dllexport)
#else
#define VESK_APP_LINKS_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

VESK_APP_LINKS_EXPORT void VeskAppLinksPluginRegisterWithRegistrar(
    VeskPluginRegistrarRef registrar);

#if !defined(_WIN32)
// A later start hands its link ("" for none) to the running instance of this user and data
// folder; true when one took it (the later start then ends).
VESK_APP_LINKS_EXPORT bool VeskAppLinksForwardToRunningInstance(const char* link);

// Makes this process the one instance of its user and data folder, or hands `link` ("" for none)
// to the instance that is. True when this process is the instance (it stays so until it ends);
// false when it must end: the running instance took the link, or one that holds the folder took
// none in time (it is ending or hangs).
VESK_APP_LINKS_EXPORT bool VeskAppLinksClaimInstance(const char* link);
#endif

#ifdef __cplusplus
}
#endif

#endif  // VESK_PLUGINS_APP_LINKS_PLUGIN_H_
