#include "ui/window/window_notifier.h"

#include <algorithm>

#include "logging/logger.h"
#include "ui/platform/plugin_providers.h"
#include "ui/window/window_preferences.h"

namespace vesk::ui {
namespace {

constexpr double kDisplaySlack = 10;

plugins::WindowManager& windowOf(foundation::Ref& ref) {
  return *ref.read(windowManagerPluginProvider);
}

}  // namespace

bool isOnAnyDisplay(const plugins::Display& display, const WindowPoint& position,
                    const WindowSize& size) {
  const double left = position.x, top = position.y;
  const double right = left + size.width, bottom = top + size.height;
  for (const auto& info : display.displays()) {
    const auto& area = info.visibleArea;
    if (area.isNull()) continue;
    if (left >= area.left() - kDisplaySlack && top >= area.top() - kDisplaySlack &&
        right <= area.left() + area.width() + kDisplaySlack &&
        bottom <= area.top() + area.height() + kDisplaySlack)
      return true;
  }
  return false;
}

QCoro::Task<foundation::Unit> WindowNotifier::build() {
  windowOf(ref());  // the plug-in must be there before anything else
  co_await restoreWindowState();
  co_return foundation::Unit{};
}

QCoro::Task<void> WindowNotifier::restoreWindowState() {
  const auto logger = foundation::loggerFor(*this);
  auto& container = ref().container();
  const bool maximized = container.read(windowMaximizedProvider());
  logger.debug(std::string("window state. maximized: ") + (maximized ? "true" : "false"));
  auto size = container.read(windowSizeProvider());
  size.width = std::max(size.width, kMinimumWindowSize.width);
  size.height = std::max(size.height, kMinimumWindowSize.height);
  logger.debug("window state. size: " + size.toText());
  const auto stored = container.read(windowPositionProvider());
  const bool usable =
      stored && isOnAnyDisplay(*container.read(displayPluginProvider), *stored, size);
  logger.debug("window state. position: " + (usable ? stored->toText() : std::string("centered")));
  const bool silent = container.read(silentStartProvider());
  logger.debug(std::string("window state. silent start: ") + (silent ? "Enabled" : "Disabled"));

  auto& window = windowOf(ref());
  co_await window.waitUntilReadyToShow();
  if (window.isMaximized() || window.isMinimized()) window.restore();
  QRect bounds = window.bounds();
  bounds.setSize(QSize(static_cast<int>(size.width), static_cast<int>(size.height)));
  window.setBounds(bounds);
  if (!usable) window.center();
  window.setMinimumSize(QSize(static_cast<int>(kMinimumWindowSize.width),
                              static_cast<int>(kMinimumWindowSize.height)));
  if (usable) {
    bounds = window.bounds();
    bounds.moveTopLeft(QPoint(static_cast<int>(stored->x), static_cast<int>(stored->y)));
    window.setBounds(bounds);
    logger.debug("restoring window to position: " + stored->toText());
  } else {
    logger.debug("no previous position found, centering window");
  }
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
  if (window.isMaximized()) {
    co_await container.notifier(windowMaximizedProvider())->updatePreference(true);
    co_return;
  }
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
  if (focus) window.focus();
  co_return;
}

void WindowNotifier::hideAppWindow() { windowOf(ref()).hide(); }

QCoro::Task<void> WindowNotifier::toggleAppWindow() {
  if (windowOf(ref()).isVisible()) {
    hideAppWindow();
  } else {
    co_await showAppWindow(true);
  }
}

QCoro::Task<void> WindowNotifier::quitApp() {
  windowOf(ref()).destroy();
  co_return;
}

foundation::AsyncNotifierProvider<WindowNotifier> windowNotifierProvider("windowNotifierProvider");

}  // namespace vesk::ui
