#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace vesk::ui {

// An image of the app's assets ("assets/images/logo.svg"), optionally tinted: with a tint every
// drawn pixel takes the tint's colour and keeps its own coverage.
class AssetImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString asset READ asset WRITE setAsset NOTIFY assetChanged)
  Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY assetChanged)

 public:
  explicit AssetImage(QQuickItem* parent = nullptr);

  QString asset() const { return asset_; }
  void setAsset(const QString& asset);
  QColor tint() const { return tint_; }
  void setTint(const QColor& tint);
  bool loaded() const { return loaded_; }

  // The resource path of an asset path.
  static QString resourcePath(const QString& asset);

  void paint(QPainter* painter) override;

 signals:
  void assetChanged();
  void tintChanged();

 private:
  QString asset_;
  QColor tint_;
  bool loaded_ = false;
};

}  // namespace vesk::ui
