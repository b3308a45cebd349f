#pragma once

// Finding and clicking the items of a real window by object name, pages and dialogs (the
// overlay's popups) alike.

#include <functional>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "event_loop.h"

namespace vesk::testing {

// Every visible item named `name` in the window (popups on its overlay included), in tree order.
inline QList<QQuickItem*> visibleItems(QQuickWindow& window, const QString& name) {
  QList<QQuickItem*> found;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName() == name) found << item;
    for (auto* child : item->childItems()) walk(child);
  };
  walk(window.contentItem());
  if (auto* overlay = window.contentItem()->parentItem())
    for (auto* child : overlay->childItems())
      if (child != window.contentItem()) walk(child);
  return found;
}

// The texts of the visible text items under `item`, in tree order.
inline QStringList visibleTexts(QQuickItem* item) {
  QStringList texts;
  if (!item || !item->isVisible()) return texts;
  if (item->inherits("QQuickText")) texts << item->property("text").toString();
  for (auto* child : item->childItems()) texts << visibleTexts(child);
  return texts;
}

inline QQuickItem* visibleItem(QQuickWindow& window, const QString& name) {
  const auto found = visibleItems(window, name);
  return found.isEmpty() ? nullptr : found.front();
}

// A visible item named `name` inside `parent`.
inline QQuickItem* visibleChild(QQuickItem* parent, const QString& name) {
  if (!parent) return nullptr;
  for (auto* child : parent->findChildren<QQuickItem*>(name))
    if (child->isVisible()) return child;
  return nullptr;
}

inline void clickItem(QQuickWindow& window, QQuickItem* item,
                      std::chrono::milliseconds settle = std::chrono::milliseconds(60)) {
  const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
  spinFor(settle);
}

// The stored preferences of a preference file, as JSON.
inline QJsonObject storedPreferences(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace vesk::testing
