/*
 * Filters the window's key events to hand the focus from one of two items to the other. A fresh
 * press records the focused item; a later repeat or release compares the focus with it and, if it
 * has not moved, queues the jump. The filter follows this item from window to window.
 */
#include "ui/shell/shell_key_focus.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace vesk::ui {
namespace {

// Walks up the visual parents; the scope counts as within itself, and a null item gives false.
bool within(const QQuickItem* item, const QQuickItem* scope) {
  for (; item; item = item->parentItem())
    if (item == scope) return true;
  return false;
}

}  // namespace

ShellKeyFocus::ShellKeyFocus(QQuickItem* parent) : QQuickItem(parent) {}

ShellKeyFocus::~ShellKeyFocus() { watch(nullptr); }

void ShellKeyFocus::setMobile(bool mobile) {
  if (mobile == mobile_) return;
  mobile_ = mobile;
  // A press made under the other pair of keys must not let a release of the new pair move the
  // focus.
  pressed_ = false;
  emit changed();
}

void ShellKeyFocus::setNavigation(QQuickItem* item) {
  if (item == navigation_) return;
  navigation_ = item;
  emit changed();
}

void ShellKeyFocus::setPage(QQuickItem* item) {
  if (item == page_) return;
  page_ = item;
  pressed_ = false;
  emit changed();
}

void ShellKeyFocus::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  // The window is null when the item leaves its scene; then the filter is only removed.
  if (change == ItemSceneChange) watch(data.window);
}

void ShellKeyFocus::watch(QQuickWindow* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

bool ShellKeyFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || !isVisible()) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool wanted = mobile_ ? (key == Qt::Key_Up || key == Qt::Key_Down)
                              : (key == Qt::Key_Left || key == Qt::Key_Right);
  if (!wanted) return false;
  auto* focus = window_->activeFocusItem();
  const bool repeated = static_cast<QKeyEvent*>(event)->isAutoRepeat();
  if (event->type() == QEvent::KeyPress && !repeated) {
    remembered_ = focus;
    pressed_ = true;
    return false;
  }
  if (!pressed_ || focus != remembered_) return false;  // the page moved the focus itself
  // A repeated press leaves pressed_ set, but once the jump has moved the focus it differs from
  // remembered_, so holding the key does not bounce it back.
  if (event->type() == QEvent::KeyRelease) pressed_ = false;
  // Moved after the page has seen the event.
  QPointer<QQuickItem> target;
  if (page_ && within(focus, page_))
    target = navigation_;
  else if (navigation_ && within(focus, navigation_))
    target = page_;
  // Tied to this object and holding a QPointer, the queued call does nothing if either item is
  // destroyed first.
  if (target)
    QMetaObject::invokeMethod(
        this,
        [target] {
          if (target) target->forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
  return false;
}

}  // namespace vesk::ui
