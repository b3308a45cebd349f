#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

class QQmlEngine;
class QJSEngine;

namespace vesk::ui {

// The layout and text rules of the components, for QML: every input is an argument, so a binding
// that calls one is re-evaluated when its inputs change.
class UiRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "mobile", "tablet" or "desktop".
  Q_INVOKABLE QString breakpointName(double width) const;
  Q_INVOKABLE bool isMobile(double width) const;
  Q_INVOKABLE bool isDesktop(double width) const;
  // 1 right to left, 0 left to right, -1 no direction of its own.
  Q_INVOKABLE int textDirection(const QString& text) const;
  Q_INVOKABLE QStringList suggestionsFor(const QString& typed, const QStringList& all) const;
  Q_INVOKABLE double authColumnTop(double availableHeight, double contentHeight) const;
  Q_INVOKABLE double scaledWordmarkWidth(double screenWidth, double factor,
                                         double availableWidth) const;
  Q_INVOKABLE double toastWidth(double windowWidth) const;
  Q_INVOKABLE double toastBottomMargin(double windowWidth) const;
  Q_INVOKABLE double dialogMaxWidth() const;
  Q_INVOKABLE double authColumnMaxWidth() const;
};

}  // namespace vesk::ui
