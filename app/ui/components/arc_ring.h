#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace vesk::ui {

// A circular arc with round ends, inset by half its stroke: the orb's busy ring. It is turned by
// rotating the item, which redraws nothing.
class ArcRing : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
  // Degrees of the circle the arc covers.
  Q_PROPERTY(double span READ span WRITE setSpan NOTIFY changed)

 public:
  explicit ArcRing(QQuickItem* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double width);
  double span() const { return span_; }
  void setSpan(double span);

  void paint(QPainter* painter) override;

 signals:
  void changed();

 private:
  QColor color_;
  double strokeWidth_ = 3;
  double span_ = 270;
};

}  // namespace vesk::ui
