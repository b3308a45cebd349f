// The floor of the start-up figures: an empty Qt Quick window built in the same tree, made the
// way the engine makes the app's view (a window, a QML engine, one root item from QML).

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQmlEngine engine;
  QQuickWindow window;
  window.resize(1280, 720);
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nItem { anchors.fill: parent }", QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) return 1;
  root->setParentItem(window.contentItem());
  window.show();
  return app.exec();
}
