#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace vesk::ui {

// One of the app's glyphs, drawn in a palette colour; mirrored for glyphs that point along the
// line when the text runs right to left.
class Icon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
  Q_PROPERTY(bool known READ known NOTIFY nameChanged)

 public:
  explicit Icon(QQuickItem* parent = nullptr);

  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  bool mirrored() const { return mirrored_; }
  void setMirrored(bool mirrored);
  bool known() const;

  void paint(QPainter* painter) override;

 signals:
  void nameChanged();
  void colorChanged();
  void mirroredChanged();

 private:
  QString name_;
  QColor color_;
  bool mirrored_ = false;
};

}  // namespace vesk::ui
