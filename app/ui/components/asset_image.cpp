/*
 * Draws an SVG or bitmap resource into a temporary image at the screen's pixel density, recolours
 * it there if a tint is set, and copies the result to the item. Setting the asset only checks that
 * the resource exists; the file is read anew on every paint.
 */
#include "ui/components/asset_image.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace vesk::ui {

AssetImage::AssetImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QString AssetImage::resourcePath(const QString& asset) {
  return QStringLiteral(":/qt/qml/Vesk/Ui/") + asset;
}

void AssetImage::setAsset(const QString& asset) {
  if (asset == asset_) return;
  asset_ = asset;
  // Set before the signal, because loaded shares assetChanged and its readers must see the new
  // value.
  loaded_ = QFile::exists(resourcePath(asset));
  emit assetChanged();
  update();
}

void AssetImage::setTint(const QColor& tint) {
  if (tint == tint_) return;
  tint_ = tint;
  emit tintChanged();
  update();
}

void AssetImage::paint(QPainter* painter) {
  if (!loaded_ || width() <= 0 || height() <= 0) return;
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Sized in device pixels to stay sharp: a 20 x 20 item at ratio 1.5 gets a 30 x 30 image.
  QImage image((QSizeF(width(), height()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter layer(&image);
    layer.setRenderHint(QPainter::Antialiasing);
    const QRectF target(QPointF(0, 0), QSizeF(image.size()));
    const auto path = resourcePath(asset_);
    if (path.endsWith(".svg")) {
      QSvgRenderer(path).render(&layer, target);
    } else {
      layer.drawImage(target, QImage(path));
    }
    if (tint_.isValid()) {
      // SourceIn replaces colour by the layer's existing alpha, which is why the asset gets a
      // transparent layer of its own.
      layer.setCompositionMode(QPainter::CompositionMode_SourceIn);
      layer.fillRect(target, tint_);
    }
  }
  // Set only after drawing, since the layer above works in device pixels.
  image.setDevicePixelRatio(ratio);
  painter->drawImage(QRectF(0, 0, width(), height()), image);
}

}  // namespace vesk::ui
