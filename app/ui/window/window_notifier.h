#pragma once

#include "async/unit.h"

#include "providers/providers.h"
#include "ui/window/window_geometry.h"
#include "vesk/plugins/display.h"

namespace vesk::ui {

// True when a window of `size` at `position` lies on a display's visible area, give or take 10
// pixels on each side.
bool isOnAnyDisplay(const plugins::Display& display, const WindowPoint& position,
                    const WindowSize& size);

// The main window: restored at start, saved when the user moves or resizes it, shown and hidden
// on demand.
class WindowNotifier : public foundation::AsyncNotifier<foundation::Unit> {
 public:
  QCoro::Task<foundation::Unit> build() override;

  QCoro::Task<void> restoreWindowState();
  QCoro::Task<void> saveWindowState();
  QCoro::Task<void> showAppWindow(bool focus = true);
  void hideAppWindow();
  QCoro::Task<void> toggleAppWindow();
  // Ends the app: the window goes and with it the host's event loop.
  QCoro::Task<void> quitApp();
};

extern foundation::AsyncNotifierProvider<WindowNotifier> windowNotifierProvider;

}  // namespace vesk::ui
