/*
 * Implements the window manager service on Qt over the engine view's window. Calls from the app
 * act on the window directly, while an event filter on the same window turns its close, move,
 * resize, state and focus events into the service's signals. Both directions share the window
 * pointer and the prevent-close flag, which decides whether a close goes through or is merely
 * reported. Registration creates the object and publishes it together with its deleter.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "vesk/engine/view_host.h"
#include "vesk/plugins/window_manager.h"
#include "vesk_window_manager_plugin.h"

namespace vesk::plugins {
namespace {

// The main window on Qt: the engine's view window is the top-level window here.
class QtWindowManager : public WindowManager {
 public:
  // The window is borrowed, not owned, and must not be null: it is used here at once.
  explicit QtWindowManager(QQuickWindow* window) : window_(window) {
    // The app decides when to quit (tray, close dialog); hiding the window must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    window_->installEventFilter(this);
  }

  // Finishes at once, since the window already exists when this object is built; co_return is what
  // makes the function a coroutine.
  QCoro::Task<void> waitUntilReadyToShow() override { co_return; }
  void show(bool focus) override {
    // Read before showNormal() can clear it. A window that was maximised and then minimised has
    // both bits set, so it comes back maximised.
    const bool maximized = isMaximized();
    // Keeps the window from taking focus while it appears; cleared again after the show calls, or
    // the user could not focus it later.
    window_->setFlag(Qt::WindowDoesNotAcceptFocus, !focus);
    // A minimised window comes back restored; a maximised one stays maximised.
    if (maximized)
      window_->showMaximized();
    else
      window_->showNormal();
    window_->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    if (focus) window_->requestActivate();
  }
  void hide() override { window_->hide(); }
  void focus() override {
    window_->raise();
    window_->requestActivate();
  }
  // A hidden window takes its state without being shown (a silent start stays hidden).
  void restore() override { applyState(Qt::WindowNoState); }
  void maximize() override { applyState(Qt::WindowMaximized); }
  void minimize() override { applyState(Qt::WindowMinimized); }
  bool isVisible() const override { return window_->isVisible(); }
  bool isMinimized() const override { return window_->windowStates() & Qt::WindowMinimized; }
  bool isMaximized() const override { return window_->windowStates() & Qt::WindowMaximized; }
  bool isFocused() const override { return window_->isActive(); }
  QRect bounds() const override { return window_->geometry(); }
  void setBounds(const QRect& bounds) override { window_->setGeometry(bounds); }
  void center() override {
    auto* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    auto geometry = window_->geometry();
    // The available area leaves out panels and docks. With an area of 1920x1040 at 0,0 and a
    // window of 1280x720, the top left corner lands at 320,160.
    geometry.moveCenter(screen->availableGeometry().center());
    window_->setGeometry(geometry);
  }
  void setMinimumSize(const QSize& size) override { window_->setMinimumSize(size); }
  void setTitle(const QString& title) override { window_->setTitle(title); }
  void setPreventClose(bool prevent) override { preventClose_ = prevent; }
  bool isPreventClose() const override { return preventClose_; }
  void destroy() override {
    // Must come before close(), or the filter would refuse the close. The quit() below is needed
    // because closing the last window does not end the loop here.
    preventClose_ = false;
    window_->close();
    QCoreApplication::quit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Close:
        if (preventClose_) {
          // ignore() marks the close as refused and the true result keeps the event from the
          // window, which stays open; the listener decides what follows.
          event->ignore();
          emit closeRequested();
          return true;
        }
        break;
      case QEvent::Move:
        emit moved();
        break;
      case QEvent::Resize:
        emit resized();
        break;
      case QEvent::WindowStateChange: {
        const auto previous = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const auto now = window_->windowStates();
        // The event holds the old states and the window the new ones. Comparing bit by bit reports
        // real changes alone: minimising a maximised window emits minimizedChanged(true) and no
        // maximizedChanged.
        if ((previous & Qt::WindowMaximized) != (now & Qt::WindowMaximized))
          emit maximizedChanged(now & Qt::WindowMaximized);
        if ((previous & Qt::WindowMinimized) != (now & Qt::WindowMinimized))
          emit minimizedChanged(now & Qt::WindowMinimized);
        break;
      }
      case QEvent::FocusIn:
        emit focusChanged(true);
        break;
      case QEvent::FocusOut:
        emit focusChanged(false);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void applyState(Qt::WindowState state) {
    // A maximise made while hidden is kept in the window's states, where show() finds it through
    // isMaximized().
    if (!window_->isVisible()) {
      window_->setWindowStates(state);
      return;
    }
    switch (state) {
      case Qt::WindowMaximized:
        window_->showMaximized();
        break;
      case Qt::WindowMinimized:
        window_->showMinimized();
        break;
      default:
        window_->showNormal();
        break;
    }
  }

  QQuickWindow* window_;
  bool preventClose_ = false;
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskWindowManagerPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  auto* view = reinterpret_cast<vesk::engine::ViewHost*>(VeskPluginRegistrarGetView(registrar));
  // Without a view there is no window to manage, so nothing is published.
  if (!view) return;
  auto* service = new vesk::plugins::QtWindowManager(view->window());
  VeskPluginRegistrarPublish(
      registrar, service, [](void* s) { delete static_cast<vesk::plugins::QtWindowManager*>(s); });
}
