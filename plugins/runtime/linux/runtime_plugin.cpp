#include <QObject>

#include "vesk_runtime_plugin.h"

// The runtime libraries need no service; the plug-in only takes its place in the registration.
extern "C" void VeskRuntimePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new QObject,
                             [](void* s) { delete static_cast<QObject*>(s); });
}
