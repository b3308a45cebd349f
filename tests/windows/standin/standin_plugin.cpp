// A stand-in plug-in: its registration publishes a token service and records that it ran. Built
// once per plug-in, with its registration name, header and function given by the build.
#include <string>

#include "standin_log.h"
#include "vesk/engine/vesk_engine.h"
#include VESK_STANDIN_PLUGIN_HEADER

void VESK_STANDIN_PLUGIN_REGISTER(VeskPluginRegistrarRef registrar) {
  vesk::standin::record(std::string("plugin ") + VESK_STANDIN_PLUGIN_NAME +
                        (registrar ? "" : " without-registrar"));
  if (!registrar) return;
  VeskPluginRegistrarPublish(registrar, new int(0),
                             [](void* token) { delete static_cast<int*>(token); });
}
