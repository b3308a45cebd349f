/*
 * Turns the toolkit's notice of a changed colour scheme into one callback, by a signal from Qt 6.5
 * on and by an event filter on the application before that.
 */
#include "ui/tray/system_scheme_watcher.h"

#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace vesk::ui {

SystemSchemeWatcher::SystemSchemeWatcher(std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
  if (!qGuiApp) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
          [this] { onChange_(); });
#else
  qGuiApp->installEventFilter(this);
#endif
}

bool SystemSchemeWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) onChange_();
  // The event is only observed: the base class lets it travel on.
  return QObject::eventFilter(watched, event);
}

}  // namespace vesk::ui
