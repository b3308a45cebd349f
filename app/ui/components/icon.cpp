/*
 * Turns a glyph name and a colour into an SVG document and renders it over the whole item, flipped
 * if asked. The document is built again on every paint, so the setters only store the value,
 * signal and request a repaint.
 */
#include "ui/components/icon.h"

#include <QPainter>
#include <QSvgRenderer>

#include "ui/components/icon_glyphs.h"

namespace vesk::ui {

Icon::Icon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(24, 24);
}

void Icon::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit nameChanged();
  update();
}

void Icon::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit colorChanged();
  update();
}

void Icon::setMirrored(bool mirrored) {
  if (mirrored == mirrored_) return;
  mirrored_ = mirrored;
  emit mirroredChanged();
  update();
}

bool Icon::known() const { return !iconGlyph(name_).isEmpty(); }

void Icon::paint(QPainter* painter) {
  // HexRgb leaves out the alpha, so it is passed separately as the opacity.
  const auto document = iconDocument(name_, color_.name(QColor::HexRgb), color_.alphaF());
  if (document.isEmpty()) return;
  QSvgRenderer renderer(document);
  painter->save();
  if (mirrored_) {
    // Together these map x to width - x: at width 24, a point at 9 lands on 15. Without the shift
    // the glyph would land left of the item.
    painter->translate(width(), 0);
    painter->scale(-1, 1);
  }
  renderer.render(painter, QRectF(0, 0, width(), height()));
  painter->restore();
}

}  // namespace vesk::ui
