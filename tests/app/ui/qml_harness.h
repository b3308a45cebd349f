#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "event_loop.h"
#include "ui/qml_modules.h"

namespace vesk::testing {

// A real window with the app's QML modules and style, for loading QML of the app and driving it
// with the mouse and the keyboard.
class QmlHarness {
 public:
  explicit QmlHarness(int width = 800, int height = 600) {
    ui::registerQmlModules();
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    window_.resize(width, height);
    window_.show();
  }
  ~QmlHarness() { delete root_; }

  // Builds `qml` (imports included) and puts it into the window, filling it.
  QQuickItem* load(const QByteArray& qml, const QVariantMap& properties = {}) {
    QQmlComponent component(&engine_);
    component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/qml/TestView.qml")));
    if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
    auto* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) throw std::runtime_error("not an item: " + component.errorString().toStdString());
    delete root_;
    root_ = item;
    item->setParentItem(window_.contentItem());
    item->setSize(QSizeF(window_.size()));
    settle();
    return item;
  }

  template <class T = QQuickItem>
  T* find(const char* name) const {
    return root_ ? root_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }

  // Every item named `name` in the window's item tree (delegates included), in tree order.
  QList<QQuickItem*> findAll(const QString& name) const {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == name) found << item;
      for (auto* child : item->childItems()) walk(child);
    };
    walk(window_.contentItem());
    // Popups draw on the window's overlay, which is a child of the content item's parent.
    if (auto* overlay = window_.contentItem()->parentItem())
      for (auto* child : overlay->childItems())
        if (child != window_.contentItem()) walk(child);
    return found;
  }
  QQuickItem* findVisible(const QString& name) const {
    for (auto* item : findAll(name))
      if (item->isVisible()) return item;
    return nullptr;
  }

  void resize(int width, int height) {
    window_.resize(width, height);
    if (root_) root_->setSize(QSizeF(width, height));
    settle();
  }
  void click(QQuickItem* item) {
    const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window_, Qt::LeftButton, {}, centre.toPoint());
    settle();
  }
  void clickAt(QPointF scenePoint) {
    QTest::mouseClick(&window_, Qt::LeftButton, {}, scenePoint.toPoint());
    settle();
  }
  void settle(std::chrono::milliseconds time = std::chrono::milliseconds(30)) {
    spinFor(time);
    // As the app's event loop would: objects released with deleteLater go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QQuickWindow& window() { return window_; }
  QQmlEngine& engine() { return engine_; }

 private:
  QQmlEngine engine_;
  QQuickWindow window_;
  QQuickItem* root_ = nullptr;
};

}  // namespace vesk::testing
