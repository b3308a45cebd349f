/*
 * Stacks the child items in rows of one shared height and draws the lines between them. Child and
 * width changes only request a polish; updatePolish() then places the children and records the
 * divider positions in dividerTops_, from which updatePaintNode() builds the scene graph nodes.
 * Colour, inset and mirroring leave the rows alone and so ask for a repaint only.
 */
#include "ui/components/divided_column.h"

#include <algorithm>

#include <QSGSimpleRectNode>

namespace vesk::ui {

DividedColumn::DividedColumn(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
}

void DividedColumn::setDividerColor(const QColor& color) {
  if (color == dividerColor_) return;
  dividerColor_ = color;
  emit dividerColorChanged();
  update();  // a colour change repaints only
}

void DividedColumn::setInset(double inset) {
  if (inset == inset_) return;
  inset_ = inset;
  emit insetChanged();
  update();
}

void DividedColumn::setMirrored(bool mirrored) {
  if (mirrored == mirrored_) return;
  mirrored_ = mirrored;
  emit mirroredChanged();
  update();
}

// Must give the same height as updatePolish(): heights 48, 0 and 56 make two rows of 56 and one
// divider, 113 in all.
double DividedColumn::heightFor(const std::vector<double>& rowHeights) {
  double tallest = 0;
  int count = 0;
  for (double height : rowHeights) {
    if (height <= 0) continue;
    tallest = std::max(tallest, height);
    ++count;
  }
  return count > 0 ? count * tallest + (count - 1) : 0;
}

void DividedColumn::watch(QQuickItem* child) {
  // polish() defers the work, so several changes before the next frame lead to one layout pass.
  connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
  connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
  connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void DividedColumn::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange) {
    watch(data.item);
    polish();
  } else if (change == ItemChildRemovedChange) {
    // A removed child may live on elsewhere and must no longer trigger layouts here.
    disconnect(data.item, nullptr, this, nullptr);
    polish();
  }
  QQuickItem::itemChange(change, data);
}

void DividedColumn::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Row heights come from the children, so a new height of the column needs no layout.
  if (newGeometry.width() != oldGeometry.width()) polish();
}

void DividedColumn::updatePolish() {
  const auto children = childItems();
  // A hidden child counts as an empty one.
  auto heightOf = [](QQuickItem* child) {
    return child->isVisible() ? child->implicitHeight() : 0;
  };
  double tallest = 0;
  double widest = 0;
  int count = 0;
  for (auto* child : children) {
    // Taken before the height test, so hidden and empty children still count towards the implicit
    // width.
    widest = std::max(widest, child->implicitWidth());
    if (heightOf(child) <= 0) continue;
    tallest = std::max(tallest, heightOf(child));
    ++count;
  }
  const double width = this->width();
  double y = 0;
  bool first = true;
  dividerTops_.clear();
  for (auto* child : children) {
    if (heightOf(child) <= 0) {
      child->setPosition({0, y});
      child->setSize({width, 0});
      continue;
    }
    // The divider goes before each row but the first, so empty children at either end leave no
    // stray line. With rows of 56 the tops are 0 and 57, and the divider lies at 56.
    if (!first) {
      dividerTops_.push_back(y);
      y += 1;
    }
    first = false;
    child->setPosition({0, y});
    child->setSize({width, tallest});
    y += tallest;
  }
  const bool changed = tallest != rowHeight_ || count != visibleCount_;
  rowHeight_ = tallest;
  visibleCount_ = count;
  setImplicitSize(widest, y);
  // Emitted once all values and positions are in place, so a handler reads the finished layout.
  if (changed) emit layoutChanged();
  update();
}

QSGNode* DividedColumn::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  // Deleting the old root also frees its child nodes, so the dividers are rebuilt whole each time.
  delete old;
  if (dividerTops_.empty()) return nullptr;
  auto* root = new QSGNode;
  for (double top : dividerTops_) {
    // The line is shortened by the inset on the leading side only: at width 300 and inset 16 it
    // spans 16 to 300, or 0 to 284 when mirrored.
    root->appendChildNode(new QSGSimpleRectNode(
        QRectF(mirrored_ ? 0 : inset_, top, std::max(0.0, width() - inset_), 1), dividerColor_));
  }
  return root;
}

}  // namespace vesk::ui
