#pragma once

#include "vesk/engine/vesk_engine.h"

namespace vesk::runner {

// Registers the nine plug-ins with the engine, each under its own name, in a fixed order.
void registerPlugins(VeskEngineRef engine);

}  // namespace vesk::runner
