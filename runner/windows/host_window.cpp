/*
 * Runs the engine inside the top-level window. Once the window exists, an engine is created from
 * the project, a view is made at the client area's size, the plug-ins are registered and the
 * view's native window is attached as the child. The view controller is the one engine handle kept
 * between calls, and while it is set messages are offered to the engine before the base class.
 * Clearing it stops that forwarding during teardown.
 */
#include "host_window.h"

#include <string>
#include <vector>

#include "plugin_registration.h"
#include "utils.h"

namespace vesk::runner {
namespace {

// A path that cannot be told in UTF-8 becomes empty, which the engine refuses.
std::string utf8Path(const std::filesystem::path& path) { return utf8FromUtf16(path.c_str()); }

VeskEngineRef createEngine(const EngineProject& project) {
  // The properties hold bare pointers into these strings and the argument array, so they are named
  // locals that live until VeskEngineCreate returns.
  const std::string assets = utf8Path(project.assetsPath());
  const std::string icuData = utf8Path(project.icuDataPath());
  const std::string appLibrary = utf8Path(project.appLibraryPath());
  std::vector<const char*> arguments;
  arguments.reserve(project.entrypointArguments().size());
  for (const std::string& argument : project.entrypointArguments()) {
    arguments.push_back(argument.c_str());
  }

  VeskEngineProperties properties{};
  properties.assets_path = assets.c_str();
  properties.icu_data_path = icuData.c_str();
  properties.app_library_path = appLibrary.c_str();
  // An empty name stands for the default entry point, which the engine is told by null.
  properties.entrypoint = project.entrypoint().empty() ? nullptr : project.entrypoint().c_str();
  properties.entrypoint_argc = static_cast<int>(arguments.size());
  properties.entrypoint_argv = arguments.data();
  return VeskEngineCreate(&properties);
}

}  // namespace

HostWindow::HostWindow(const EngineProject& project) : project_(project) {}

// Needed beside onWindowDestroyed(): by the time ~Win32Window calls that hook, this override is
// out of reach and the controller would be left over.
HostWindow::~HostWindow() {
  if (viewController_) {
    VeskViewControllerRef controller = viewController_;
    // Cleared before the call, because destroying the view can send messages to this window and
    // handleMessage must not pass them to a controller on its way out.
    viewController_ = nullptr;
    VeskViewControllerDestroy(controller);
  }
}

bool HostWindow::onWindowCreated() {
  if (!Win32Window::onWindowCreated()) return false;

  const RECT frame = clientArea();
  VeskEngineRef engine = createEngine(project_);
  if (!engine) return false;
  VeskViewControllerRef controller =
      VeskViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, engine);
  if (viewController_) VeskViewControllerDestroy(viewController_);
  viewController_ = controller;
  if (!viewController_) return false;
  VeskViewRef view = VeskViewControllerGetView(viewController_);
  if (!view) return false;

  registerPlugins(VeskViewControllerGetEngine(viewController_));
  attachChild(reinterpret_cast<HWND>(VeskViewGetNativeWindow(view)));
  // Schedules a first frame; showing the window is the app module's decision.
  VeskViewControllerForceRedraw(viewController_);
  return true;
}

// Can run twice for one window, first from destroy() and again from WM_DESTROY; the null check
// leaves the second run nothing to release.
void HostWindow::onWindowDestroyed() {
  if (viewController_) {
    VeskViewControllerRef controller = viewController_;
    viewController_ = nullptr;
    VeskViewControllerDestroy(controller);
  }
  Win32Window::onWindowDestroyed();
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (viewController_) {
    intptr_t result = 0;
    // True means the engine has answered the message, so its result is returned and the base class
    // does not see it.
    if (VeskViewControllerHandleTopLevelWindowProc(viewController_,
                                                   reinterpret_cast<VeskNativeWindow>(window),
                                                   message, wparam, lparam, &result)) {
      return result;
    }
  }
  // The engine reloads its fonts, and the message still goes on to the base class.
  if (message == WM_FONTCHANGE && viewController_) {
    VeskEngineReloadSystemFonts(VeskViewControllerGetEngine(viewController_));
  }
  return Win32Window::handleMessage(window, message, wparam, lparam);
}

}  // namespace vesk::runner
