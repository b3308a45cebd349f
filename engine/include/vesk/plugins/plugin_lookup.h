#pragma once

#include "vesk/engine/vesk_engine.h"
#include "vesk/engine/view_host.h"

namespace vesk::plugins {

// The service a plug-in published, typed; null when it is not registered.
template <class Service>
Service* findPlugin(VeskEngineRef engine, const char* name) {
  return static_cast<Service*>(VeskEngineFindPluginService(engine, name));
}

template <class Service>
Service* findPlugin(const char* name) {
  return findPlugin<Service>(engine::currentEngine(), name);
}

}  // namespace vesk::plugins
