/*
 * Paints an open arc with the item's colour, stroke width and span. Every setter ignores an equal
 * value and otherwise emits the one shared signal, which the constructor ties to update(), so a
 * new property needs only that signal to be repainted.
 */
#include "ui/components/arc_ring.h"

#include <QPainter>

namespace vesk::ui {

ArcRing::ArcRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &ArcRing::changed, this, [this] { update(); });
}

void ArcRing::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit changed();
}

void ArcRing::setStrokeWidth(double width) {
  if (width == strokeWidth_) return;
  strokeWidth_ = width;
  emit changed();
}

void ArcRing::setSpan(double span) {
  if (span == span_) return;
  span_ = span;
  emit changed();
}

void ArcRing::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, strokeWidth_);
  pen.setCapStyle(Qt::RoundCap);
  painter->setPen(pen);
  // The pen is centred on its path, so without the inset half the stroke would fall outside the
  // item.
  const double inset = strokeWidth_ / 2;
  // The arc starts at twelve o'clock (90 * 16 = 1440), and the negated span runs clockwise: 270
  // degrees become -4320.
  const QRectF box = boundingRect().adjusted(inset, inset, -inset, -inset);
  // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
  painter->drawArc(box, 90 * 16, static_cast<int>(-span_ * 16));
}

}  // namespace vesk::ui
