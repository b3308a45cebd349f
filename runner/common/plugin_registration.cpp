/*
 * Connects the linked plug-ins to one engine: for each, a registrar is taken from the engine under
 * the plug-in's name and passed straight to its registration function. Nothing is kept here, so a
 * published service is reached through the engine afterwards. Both hosts call this once their view
 * exists and before their event loop runs.
 */
#include "plugin_registration.h"

#include "vesk/plugins/plugin_names.h"
#include "vesk_app_links_plugin.h"
#include "vesk_display_plugin.h"
#include "vesk_runtime_plugin.h"
#include "vesk_secure_storage_plugin.h"
#include "vesk_share_plugin.h"
#include "vesk_sqlite_plugin.h"
#include "vesk_tray_plugin.h"
#include "vesk_url_launcher_plugin.h"
#include "vesk_window_manager_plugin.h"

namespace vesk::runner {

void registerPlugins(VeskEngineRef engine) {
  using namespace vesk::plugins;
  // The plug-ins are linked at load time: the program does not start without one of them.
  VeskAppLinksPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kAppLinks));
  VeskSecureStoragePluginRegisterWithRegistrar(
      VeskEngineGetRegistrarForPlugin(engine, kSecureStorage));
  VeskDisplayPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kDisplay));
  VeskSharePluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kShare));
  VeskSqlitePluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kSqlite));
  VeskTrayPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kTray));
  VeskUrlLauncherPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kUrlLauncher));
  VeskRuntimePluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kRuntime));
  // Needs the view to exist by now: on Linux this plug-in publishes nothing when its registrar has
  // no view.
  VeskWindowManagerPluginRegisterWithRegistrar(
      VeskEngineGetRegistrarForPlugin(engine, kWindowManager));
}

}  // namespace vesk::runner
