#pragma once

#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>

namespace vesk::ui {

// A column of uniform rows with one-pixel dividers between them, inset from the leading edge: the
// inside of every grouped card. A child whose implicit height is 0 takes no space and gets no
// divider; every other row is as tall as the tallest one.
class DividedColumn : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor dividerColor READ dividerColor WRITE setDividerColor NOTIFY dividerColorChanged)
  Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY insetChanged)
  // Right-to-left: the leading edge, and so the dividers' inset, is on the right.
  Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
  Q_PROPERTY(double rowHeight READ rowHeight NOTIFY layoutChanged)
  Q_PROPERTY(int visibleCount READ visibleCount NOTIFY layoutChanged)

 public:
  explicit DividedColumn(QQuickItem* parent = nullptr);

  QColor dividerColor() const { return dividerColor_; }
  void setDividerColor(const QColor& color);
  double inset() const { return inset_; }
  void setInset(double inset);
  bool mirrored() const { return mirrored_; }
  void setMirrored(bool mirrored);
  double rowHeight() const { return rowHeight_; }
  int visibleCount() const { return visibleCount_; }

  // The column's height for rows of these implicit heights.
  static double heightFor(const std::vector<double>& rowHeights);

 signals:
  void dividerColorChanged();
  void insetChanged();
  void mirroredChanged();
  void layoutChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

 private:
  void watch(QQuickItem* child);

  QColor dividerColor_;
  double inset_ = 16;
  bool mirrored_ = false;
  double rowHeight_ = 0;
  int visibleCount_ = 0;
  std::vector<double> dividerTops_;
  bool laying_ = false;
};

}  // namespace vesk::ui
