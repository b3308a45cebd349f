// The host program of the Linux build: builds the engine from the "data" folder beside the
// program, gives it a view of the main window's size, registers the plug-ins and runs the event
// loop until the app quits. The app module decides when the window is shown.

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_registration.h"
#include "vesk/engine/vesk_engine.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk/plugins/window_manager.h"
#include "vesk_app_links_plugin.h"

namespace {

constexpr char kWindowTitle[] = "Vesk VPN";
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// The program's own folder: the project folder is resolved against it, never the current one.
std::filesystem::path programFolder() {
  char buffer[PATH_MAX];
  const auto length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::filesystem::current_path();
  return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(length))).parent_path();
}

// A console whose reader went away (`VeskVPN | head`) must not end the app: writes to it fail
// instead. A handler that does nothing rather than SIG_IGN, which programs the app starts would
// inherit.
void ignoreBrokenPipes() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &action, nullptr);
}

// Every thread that allocates gets a heap of its own by default, and the app has some thirty
// (gRPC's pools, the core's server, the QML loader, the database): most of them hold a few
// kilobytes each, kept for the whole run. Two heaps serve them with less memory held.
constexpr int kMallocArenas = 2;

}  // namespace

int main(int argc, char** argv) {
  ::mallopt(M_ARENA_MAX, kMallocArenas);
  const auto data = programFolder() / "data";
  const std::string assets = (data / "app_assets").string();
  const std::string icu = (data / "icudtl.dat").string();
  const std::string app = (data / "app.so").string();
  std::vector<const char*> arguments(argv + 1, argv + argc);

  ignoreBrokenPipes();

  // One instance per user and data folder: a later start hands its link over and ends.
  const char* link = "";
  for (const char* argument : arguments)
    if (std::string_view(argument).starts_with("vesk://")) {
      link = argument;
      break;
    }
  if (!VeskAppLinksClaimInstance(link)) return 0;

  VeskEngineProperties properties{};
  properties.assets_path = assets.c_str();
  properties.icu_data_path = icu.c_str();
  properties.app_library_path = app.c_str();
  properties.entrypoint_argc = static_cast<int>(arguments.size());
  properties.entrypoint_argv = arguments.data();

  VeskEngineRef engine = VeskEngineCreate(&properties);
  if (!engine) return 1;
  const double scale = VeskDesktopGetDpiForMonitor(0) / 96.0;
  VeskViewControllerRef controller = VeskViewControllerCreate(
      static_cast<int>(kWindowWidth * scale), static_cast<int>(kWindowHeight * scale), engine);
  if (!controller || !VeskViewControllerGetView(controller)) return 1;
  vesk::runner::registerPlugins(engine);
  if (auto* window = vesk::plugins::findPlugin<vesk::plugins::WindowManager>(
          engine, vesk::plugins::kWindowManager)) {
    window->setTitle(kWindowTitle);
    window->setBounds(QRect(10, 10, kWindowWidth, kWindowHeight));
  }
  VeskViewControllerForceRedraw(controller);
  const int code = VeskEngineRunEventLoop(engine);
  VeskViewControllerDestroy(controller);
  return code;
}
