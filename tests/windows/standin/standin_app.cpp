// A stand-in app module: records its launch arguments, every link the app-links plug-in hands it
// and the size of every link it dropped.
#include <string>

#include "standin_log.h"
#include "vesk/engine/vesk_engine.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk_app_links_win32.h"

namespace {

void onLink(const char* link, void*) { vesk::standin::record(std::string("app-link ") + link); }
void onDrop(size_t bytes, void*) {
  vesk::standin::record("app-link-dropped " + std::to_string(bytes));
}

}  // namespace

extern "C" __declspec(dllexport) void vesk_app_main(VeskEngineRef engine, int argc,
                                                    const char* const* argv) {
  std::string line = "app-main argc=" + std::to_string(argc);
  for (int i = 0; i < argc; ++i) line += " " + vesk::standin::hex(argv[i]);
  vesk::standin::record(line);
  auto* links = static_cast<vesk::plugins::AppLinksWin32*>(
      VeskEngineFindPluginService(engine, vesk::plugins::kAppLinks));
  if (!links) return;
  vesk::standin::record(std::string("app-initial-link ") + links->initialLink());
  links->listen(onLink, nullptr);
  links->listenForDrops(onDrop, nullptr);
  // The last record of the start: a test that waits for it reads every record above.
  vesk::standin::record("app-listening");
}
