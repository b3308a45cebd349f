/*
 * Publishes the running engine and four of its plug-in services as providers. The plug-in
 * providers share one lookup: it watches the engine provider, asks that engine for the service
 * under its plug-in name and returns the pointer it finds. Nothing here creates or deletes a
 * service.
 */
#include "ui/platform/plugin_providers.h"

#include <stdexcept>
#include <string>

#include "vesk/engine/view_host.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"

namespace vesk::ui {
namespace {

template <class Service>
Service* requirePlugin(foundation::Ref& ref, const char* name) {
  // Watching ties the service pointer to the engine it was found in, so the plug-in providers
  // depend on engineProvider rather than on a pointer read once.
  auto* service = plugins::findPlugin<Service>(ref.watch(engineProvider), name);
  // Throwing here means a plug-in provider does not yield null, so its readers need no null check;
  // the name tells which plug-in is missing.
  if (!service) throw std::runtime_error(std::string("plug-in [") + name + "] is not registered");
  return service;
}

}  // namespace

foundation::Provider<VeskEngineRef> engineProvider("engineProvider", [](foundation::Ref&) {
  return engine::currentEngine();
});

foundation::Provider<plugins::WindowManager*> windowManagerPluginProvider(
    "windowManagerPluginProvider", [](foundation::Ref& ref) {
      return requirePlugin<plugins::WindowManager>(ref, plugins::kWindowManager);
    });

foundation::Provider<plugins::Display*> displayPluginProvider(
    "displayPluginProvider",
    [](foundation::Ref& ref) { return requirePlugin<plugins::Display>(ref, plugins::kDisplay); });

foundation::Provider<plugins::Tray*> trayPluginProvider("trayPluginProvider",
                                                        [](foundation::Ref& ref) {
                                                          return requirePlugin<plugins::Tray>(
                                                              ref, plugins::kTray);
                                                        });

foundation::Provider<plugins::Share*> sharePluginProvider("sharePluginProvider",
                                                          [](foundation::Ref& ref) {
                                                            return requirePlugin<plugins::Share>(
                                                                ref, plugins::kShare);
                                                          });

}  // namespace vesk::ui
