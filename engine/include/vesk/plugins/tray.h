#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

struct TrayMenuItem {
  QString key;
  QString label;
  bool enabled = true;
  bool separator = false;
  bool checked = false;
  bool checkable = false;
};

// The system tray icon with its tooltip and context menu.
class VESK_ENGINE_EXPORT Tray : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Tray() override = default;
  // An icon file (PNG, SVG or ICO); false when it cannot be shown.
  virtual bool setIcon(const QString& path) = 0;
  virtual void setToolTip(const QString& text) = 0;
  virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
  // The context menu's layout direction (right-to-left for a right-to-left language).
  virtual void setMenuLayoutDirection(Qt::LayoutDirection direction) = 0;
  virtual void popUpContextMenu() = 0;
  // Removes the icon (a later setIcon shows a new one).
  virtual void destroy() = 0;
  // Whether the icon is shown in a tray the user can reach.
  virtual bool isInstalled() const = 0;
  // Where the icon is on the screen (logical pixels); empty when it is not shown.
  virtual QRect iconGeometry() const = 0;

 signals:
  void iconClicked();
  void iconRightClicked();
  void menuItemClicked(const QString& key);
};

}  // namespace vesk::plugins
