/*
 * Owns the window and QML engine and fits one root item to the window's content. The gate works
 * through the item's visibility, so the window itself can be shown while the interface is held
 * back.
 */
#include "view_host_impl.h"

namespace vesk::engine {

ViewHostImpl::ViewHostImpl(int width, int height)
    : qmlEngine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
  window_->resize(width, height);
  window_->setColor(Qt::transparent);
}

ViewHostImpl::~ViewHostImpl() {
  // The item goes first, then the window, and the QML engine last, because the item's bindings are
  // evaluated in that engine.
  if (root_) delete root_.data();
  window_.reset();
  qmlEngine_.reset();
}

void ViewHostImpl::deferFirstFrame() {
  firstFrameAllowed_ = false;
  applyGate();
}

void ViewHostImpl::allowFirstFrame() {
  // Returns early so that the signal is sent once per deferral.
  if (firstFrameAllowed_) return;
  firstFrameAllowed_ = true;
  applyGate();
  emit firstFrameAllowed();
}

// Takes ownership of the item. Null just removes the old one, without a signal.
void ViewHostImpl::attachRootItem(QQuickItem* item) {
  // The old item goes at once: its bindings must not outlive the objects they read.
  if (root_ && root_ != item) delete root_.data();
  root_ = item;
  if (!item) return;
  item->setParentItem(window_->contentItem());
  item->setSize(window_->contentItem()->size());
  QObject::connect(window_->contentItem(), &QQuickItem::widthChanged, item,
                   [this, item] { item->setWidth(window_->contentItem()->width()); });
  QObject::connect(window_->contentItem(), &QQuickItem::heightChanged, item,
                   [this, item] { item->setHeight(window_->contentItem()->height()); });
  // An item attached during a deferral must start out hidden.
  applyGate();
  emit rootItemAttached();
}

void ViewHostImpl::applyGate() {
  if (root_) root_->setVisible(firstFrameAllowed_);
  window_->update();
}

}  // namespace vesk::engine
