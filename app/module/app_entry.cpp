// The app module's one entry point, called by the engine once it runs.

#include <algorithm>
#include <string>
#include <vector>

#include "async/unhandled_errors.h"
#include "module/startup_sequence.h"
#include "vesk/engine/vesk_engine.h"

extern "C" __attribute__((visibility("default"))) void vesk_app_main(VeskEngineRef engine, int argc,
                                                                     const char* const* argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(std::max(argc, 0)));
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  vesk::foundation::runDetached(vesk::app::appMain(engine, std::move(arguments)));
}
