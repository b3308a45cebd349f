#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "vesk/engine/view_host.h"

namespace vesk::engine {

// The engine's view: one QQuickWindow with its QML engine. The window starts hidden; what it
// shows is the app module's root item, kept invisible until the first frame is allowed.
class ViewHostImpl : public ViewHost {
  Q_OBJECT
 public:
  ViewHostImpl(int width, int height);
  ~ViewHostImpl() override;

  QQuickWindow* window() const override { return window_.get(); }
  QQmlEngine* qmlEngine() const override { return qmlEngine_.get(); }
  void deferFirstFrame() override;
  void allowFirstFrame() override;
  bool isFirstFrameAllowed() const override { return firstFrameAllowed_; }
  void attachRootItem(QQuickItem* item) override;
  QQuickItem* rootItem() const override { return root_; }

 private:
  void applyGate();

  std::unique_ptr<QQmlEngine> qmlEngine_;
  std::unique_ptr<QQuickWindow> window_;
  QPointer<QQuickItem> root_;
  bool firstFrameAllowed_ = true;
};

}  // namespace vesk::engine
