#pragma once

#include <QList>
#include <QObject>
#include <QRect>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

struct DisplayInfo {
  QString id;
  QRect bounds;       // logical pixels
  QRect visibleArea;  // without task bars
  double scaleFactor = 1.0;
};

// The displays of the desktop, for placing the window.
class VESK_ENGINE_EXPORT Display : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Display() override = default;
  virtual QList<DisplayInfo> displays() const = 0;
  virtual DisplayInfo primaryDisplay() const = 0;
};

}  // namespace vesk::plugins
