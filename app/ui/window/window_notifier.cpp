/*
 * Runs the main window from start to exit. build hooks the close button first and then restores
 * the stored size, position and maximised state; followGeometry is called separately, and from
 * then on window changes are written back to the same preferences. A close press goes through
 * handleWindowClose, which picks between hiding, quitting and the dialog, depending on the stored
 * action, the tray icon and whether a dialog can be shown. Signal handlers look the notifier up in
 * the container and start its coroutines detached, so four flags keep listeners, dialog and quit
 * from being started twice.
 */
#include "ui/window/window_notifier.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "async/timeout.h"
#include "async/unhandled_errors.h"
#include "logging/logger.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/platform/plugin_providers.h"
#include "ui/shell/shell_connection.h"
#include "ui/window/close_behaviour.h"
#include "ui/window/window_preferences.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;

constexpr double kDisplaySlack = 10;
constexpr auto kQuitDisconnectLimit = 2000ms;

plugins::WindowManager& windowOf(foundation::Ref& ref) {
  return *ref.read(windowManagerPluginProvider);
}

}  // namespace

bool isOnAnyDisplay(const QList<plugins::DisplayInfo>& displays, const WindowPoint& position,
                    const WindowSize& size) {
  const double left = position.x, top = position.y;
  const double right = left + size.width, bottom = top + size.height;
  for (const auto& info : displays) {
    const auto& area = info.visibleArea;
    if (area.isNull()) continue;
    // The whole window has to fit one display. On an area 1920 wide starting at 0, a window 868
    // wide passes at x = 1062, where its right edge is 1930, and fails at 1063. A window spread
    // over two displays fails as well, unless the part outside one of them is within the slack.
    if (left >= area.left() - kDisplaySlack && top >= area.top() - kDisplaySlack &&
        right <= area.left() + area.width() + kDisplaySlack &&
        bottom <= area.top() + area.height() + kDisplaySlack)
      return true;
  }
  return false;
}

QCoro::Task<foundation::Unit> WindowNotifier::build() {
  windowOf(ref());  // the plug-in must be there before anything else
  // The dialog host belongs to the root container, so the close handling and the root view
  // share one.
  ref().read(dialogNotifierProvider);
  if (!listening_) registerListener();
  co_await restoreWindowState();
  co_return foundation::Unit{};
}

void WindowNotifier::registerListener() {
  listening_ = true;
  auto& window = windowOf(ref());
  auto& container = ref().container();
  // The handler captures the container and not this, so each press reaches the notifier that the
  // provider holds at that moment. The window is the context object, so the connection ends with
  // it.
  QObject::connect(&window, &plugins::WindowManager::closeRequested, &window, [&container] {
    foundation::runDetached(container.notifier(windowNotifierProvider)->handleWindowClose());
  });
  // From now on the close button only raises the close event; during start-up too, so a close
  // before the interface is up follows the same rules.
  window.setPreventClose(true);
  // The disconnect drops every connection made from the window's signals, those of followGeometry
  // included. That is why followingGeometry_ is reset with it: a later followGeometry has to
  // connect again.
  ref().onDispose([this, &window] {
    QObject::disconnect(&window, nullptr, nullptr, nullptr);
    window.setPreventClose(false);
    followingGeometry_ = false;
  });
}

void WindowNotifier::followGeometry() {
  // Repeated calls return here, otherwise each change would be saved once per call.
  if (std::exchange(followingGeometry_, true)) return;
  auto& window = windowOf(ref());
  auto& container = ref().container();
  auto save = [&container] {
    foundation::runDetached(container.notifier(windowNotifierProvider)->saveWindowState());
  };
  QObject::connect(&window, &plugins::WindowManager::moved, &window, save);
  QObject::connect(&window, &plugins::WindowManager::resized, &window, save);
  QObject::connect(&window, &plugins::WindowManager::maximizedChanged, &window, save);
}

QCoro::Task<void> WindowNotifier::restoreWindowState() {
  const auto logger = foundation::loggerFor(*this);
  auto& container = ref().container();
  const bool maximized = container.read(windowMaximizedProvider());
  logger.debug(std::string("window state. maximized: ") + (maximized ? "true" : "false"));
  auto size = container.read(windowSizeProvider());
  // Each side is raised on its own: a stored 500 x 700 becomes 600 x 700. This comes before the
  // display test, so the test judges the size that will be applied.
  size.width = std::max(size.width, kMinimumWindowSize.width);
  size.height = std::max(size.height, kMinimumWindowSize.height);
  logger.debug("window state. size: " + size.toText());
  const auto stored = container.read(windowPositionProvider());
  const bool usable =
      stored && isOnAnyDisplay(container.read(displayPluginProvider)->displays(), *stored, size);
  logger.debug("window state. position: " + (usable ? stored->toText() : std::string("centered")));
  const bool silent = container.read(silentStartProvider());
  logger.debug(std::string("window state. silent start: ") + (silent ? "Enabled" : "Disabled"));

  auto& window = windowOf(ref());
  co_await window.waitUntilReadyToShow();
  // The window has to be in its normal state before the size and position below are applied to it.
  if (window.isMaximized() || window.isMinimized()) window.restore();
  // Only the size changes here; the top left corner is dealt with after it.
  QRect bounds = window.bounds();
  bounds.setSize(QSize(static_cast<int>(size.width), static_cast<int>(size.height)));
  window.setBounds(bounds);
  // Centring depends on the size, so it follows the resize.
  if (!usable) window.center();
  window.setMinimumSize(QSize(static_cast<int>(kMinimumWindowSize.width),
                              static_cast<int>(kMinimumWindowSize.height)));
  if (usable) {
    // The bounds are read again, so that the move keeps the size the window has by now.
    bounds = window.bounds();
    bounds.moveTopLeft(QPoint(static_cast<int>(stored->x), static_cast<int>(stored->y)));
    window.setBounds(bounds);
    logger.debug("restoring window to position: " + stored->toText());
  } else {
    logger.debug("no previous position found, centering window");
  }
  // Maximising follows the size and position, so the normal bounds are already in place when the
  // user un-maximises the window.
  if (maximized) {
    window.maximize();
    logger.debug("restoring window to maximized state");
  }
  if (silent) {
    logger.debug("silent start, remain hidden accessible via tray");
  } else {
    co_await showAppWindow(false);
    logger.debug("showing app window on start");
  }
}

QCoro::Task<void> WindowNotifier::saveWindowState() {
  auto& window = windowOf(ref());
  auto& container = ref().container();
  // Only the flag is stored for a maximised window. The size and position saved earlier stay, and
  // the next start uses them as the normal bounds beneath the maximised state.
  if (window.isMaximized()) {
    co_await container.notifier(windowMaximizedProvider())->updatePreference(true);
    co_return;
  }
  // A hidden or minimised window has no bounds worth keeping.
  if (!window.isVisible() || window.isMinimized()) co_return;
  // Taken once before the first wait, so size and position describe the same moment even if the
  // window moves while the preferences are written.
  const auto bounds = window.bounds();
  co_await container.notifier(windowMaximizedProvider())->updatePreference(false);
  co_await container.notifier(windowSizeProvider())
      ->updatePreference(WindowSize{double(bounds.width()), double(bounds.height())});
  co_await container.notifier(windowPositionProvider())
      ->updatePreference(WindowPoint{double(bounds.x()), double(bounds.y())});
}

QCoro::Task<void> WindowNotifier::showAppWindow(bool focus) {
  auto& window = windowOf(ref());
  if (window.isMinimized()) window.restore();
  window.show(focus);
  // The start-up path passes false and so shows the window without asking for focus.
  if (focus) window.focus();
  co_return;
}

void WindowNotifier::hideAppWindow() {
  auto& window = windowOf(ref());
  // Without a tray icon nothing could bring a hidden window back.
  if (!ref().read(trayPluginProvider)->isInstalled()) {
    foundation::loggerFor(*this).debug("no tray icon, minimizing the window instead of hiding it");
    window.minimize();
    return;
  }
  window.hide();
}

QCoro::Task<void> WindowNotifier::toggleAppWindow() {
  auto& window = windowOf(ref());
  // A minimised window counts as not showing, so toggling brings it up instead of hiding it.
  if (window.isVisible() && !window.isMinimized()) {
    hideAppWindow();
  } else {
    co_await showAppWindow(true);
  }
}

QCoro::Task<void> WindowNotifier::quitApp() {
  // The flag is set before the first wait and not cleared here, so a second exit request during
  // the disconnect returns at once and the tray icon and window are destroyed once.
  if (std::exchange(quitting_, true)) co_return;
  auto& container = ref().container();
  // The connection goes first and is waited for, within a limit, so the tunnel is down before
  // the process ends.
  try {
    // An error from the disconnect or its time limit is logged and goes no further: the tray icon
    // and the window are removed in either case.
    co_await foundation::withTimeout(container.read(shellConnectionProvider)->abortConnection(),
                                     kQuitDisconnectLimit);
  } catch (...) {
    foundation::loggerFor(*this).warning("error aborting connection on quit",
                                         foundation::errorText(std::current_exception()));
  }
  container.read(trayPluginProvider)->destroy();
  windowOf(ref()).destroy();
}

QCoro::Task<void> WindowNotifier::handleWindowClose() {
  auto& container = ref().container();
  // Read before any branch, because both the early close and a stored "hide" depend on it.
  const bool trayShown = container.read(trayPluginProvider)->isInstalled();
  if (!container.read(dialogNotifierProvider)->attached()) {
    // Before the interface is up nothing can ask; without a tray icon a hidden window is lost.
    if (trayShown) {
      hideAppWindow();
    } else {
      co_await quitApp();
    }
    co_return;
  }
  auto action = container.read(actionAtCloseProvider());
  // A stored "hide" cannot be kept without a tray icon: ask instead.
  if (action == ActionsAtClosing::hide && !trayShown) action = ActionsAtClosing::ask;
  switch (action) {
    case ActionsAtClosing::exit:
      co_await quitApp();
      break;
    case ActionsAtClosing::hide:
      hideAppWindow();
      break;
    case ActionsAtClosing::ask:
      // Pressing close again while the dialog is open must not stack a second one.
      if (closeDialogOpen_) co_return;
      closeDialogOpen_ = true;
      // The flag is cleared on the error path too; left set, it would keep the dialog from opening
      // again.
      try {
        co_await showCloseDialog(container);
      } catch (...) {
        closeDialogOpen_ = false;
        throw;
      }
      closeDialogOpen_ = false;
      break;
  }
}

foundation::AsyncNotifierProvider<WindowNotifier> windowNotifierProvider("windowNotifierProvider");

}  // namespace vesk::ui
