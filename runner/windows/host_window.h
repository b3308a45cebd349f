#pragma once

#include "engine_project.h"
#include "vesk/engine/vesk_engine.h"
#include "win32_window.h"

namespace vesk::runner {

// The host window: once it exists it runs the engine with the app module, registers the plug-ins
// and shows the engine's view as its content; every message goes to the engine first.
class HostWindow : public Win32Window {
 public:
  explicit HostWindow(const EngineProject& project);
  ~HostWindow() override;

  VeskViewControllerRef viewController() const { return viewController_; }

 protected:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool onWindowCreated() override;
  void onWindowDestroyed() override;

 private:
  EngineProject project_;
  VeskViewControllerRef viewController_ = nullptr;
};

}  // namespace vesk::runner
