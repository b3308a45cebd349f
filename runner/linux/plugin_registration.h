#pragma once

#include "vesk/engine/vesk_engine.h"

namespace vesk::runner {

// Registers the nine plug-ins with the engine, in the host's fixed order.
void registerPlugins(VeskEngineRef engine);

}  // namespace vesk::runner
