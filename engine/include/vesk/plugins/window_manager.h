#pragma once

#include <QObject>
#include <QRect>

#include <qcoro/qcorotask.h>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

// The app's main window: bounds, visibility, focus and close handling. Geometry is in logical
// pixels.
class VESK_ENGINE_EXPORT WindowManager : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~WindowManager() override = default;

  // Completes once the window exists and can be shown.
  virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
  virtual void show(bool focus) = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual void restore() = 0;
  virtual void maximize() = 0;
  virtual void minimize() = 0;
  virtual bool isVisible() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isFocused() const = 0;
  virtual QRect bounds() const = 0;
  virtual void setBounds(const QRect& bounds) = 0;
  virtual void center() = 0;
  virtual void setMinimumSize(const QSize& size) = 0;
  virtual void setTitle(const QString& title) = 0;
  // While set, a close request only raises closeRequested instead of closing.
  virtual void setPreventClose(bool prevent) = 0;
  virtual bool isPreventClose() const = 0;
  // Closes the window for good (the host then ends its message loop).
  virtual void destroy() = 0;

 signals:
  void closeRequested();
  void moved();
  void resized();
  void maximizedChanged(bool maximized);
  void minimizedChanged(bool minimized);
  void focusChanged(bool focused);
};

}  // namespace vesk::plugins
