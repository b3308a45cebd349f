#include <QObject>

#include "vesk_sqlite_plugin.h"

// The app module opens SQLite by itself; the plug-in only takes its place in the registration.
extern "C" void VeskSqlitePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new QObject,
                             [](void* s) { delete static_cast<QObject*>(s); });
}
