#pragma once

#include <QList>

#include "async/unit.h"
#include "providers/providers.h"
#include "ui/window/window_geometry.h"
#include "vesk/plugins/display.h"

namespace vesk::ui {

// True when a window of `size` at `position` lies on a display's visible area, give or take 10
// pixels on each side; displays without a visible area are skipped.
bool isOnAnyDisplay(const QList<plugins::DisplayInfo>& displays, const WindowPoint& position,
                    const WindowSize& size);

// The main window: restored at start, saved when the user moves, resizes, maximises or
// un-maximises it, shown and hidden on demand; its close button runs the app's close behaviour
// and every exit goes through the quit sequence.
class WindowNotifier : public foundation::AsyncNotifier<foundation::Unit> {
 public:
  QCoro::Task<foundation::Unit> build() override;

  QCoro::Task<void> restoreWindowState();
  QCoro::Task<void> saveWindowState();
  // From now on every move, resize, maximise and un-maximise is saved. The root view starts it
  // once it stands, so the restore's own moves at start-up are never saved as the user's.
  void followGeometry();
  QCoro::Task<void> showAppWindow(bool focus = true);
  // Hides the window when a tray icon can bring it back; minimises it otherwise.
  void hideAppWindow();
  QCoro::Task<void> toggleAppWindow();
  // Disconnects (at most 2 s), removes the tray icon and destroys the window, which ends the
  // host's event loop. A second call while one runs does nothing.
  QCoro::Task<void> quitApp();

  // The close button: asks, hides or quits by "action_at_close".
  QCoro::Task<void> handleWindowClose();
  bool closeDialogOpen() const { return closeDialogOpen_; }

 private:
  void registerListener();

  bool listening_ = false;
  bool followingGeometry_ = false;
  bool closeDialogOpen_ = false;
  bool quitting_ = false;
};

extern foundation::AsyncNotifierProvider<WindowNotifier> windowNotifierProvider;

}  // namespace vesk::ui
