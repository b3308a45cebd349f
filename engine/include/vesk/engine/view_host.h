#pragma once

// The C++ side of the engine's view, for the app module that runs inside the same process: the
// window its interface is drawn in, the QML engine, and the first-frame gate.

#include <QObject>

#include "vesk/engine/vesk_engine.h"

class QQuickWindow;
class QQmlEngine;
class QQuickItem;

namespace vesk::engine {

class VESK_ENGINE_EXPORT ViewHost : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~ViewHost() override = default;

  virtual QQuickWindow* window() const = 0;
  virtual QQmlEngine* qmlEngine() const = 0;

  // Nothing of the interface is drawn while the first frame is held back.
  virtual void deferFirstFrame() = 0;
  virtual void allowFirstFrame() = 0;
  virtual bool isFirstFrameAllowed() const = 0;

  // Puts the app's root item into the window (replacing an earlier one).
  virtual void attachRootItem(QQuickItem* item) = 0;
  virtual QQuickItem* rootItem() const = 0;

 signals:
  void rootItemAttached();
  void firstFrameAllowed();
};

// The view host of a running engine; null before its view controller exists.
VESK_ENGINE_EXPORT ViewHost* viewHostOf(VeskEngineRef engine);

// The engine the app module was started by (set when the entry point is called).
VESK_ENGINE_EXPORT VeskEngineRef currentEngine();

}  // namespace vesk::engine
