#pragma once

#include <memory>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "i18n/app_texts.h"

class QQmlEngine;
class QJSEngine;

namespace vesk::ui {

// One tree of UI texts, looked up by dotted key.
class TextLookup : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
 public:
  explicit TextLookup(std::shared_ptr<const i18n::AppTexts> texts, QObject* parent = nullptr);
  // The text of `key` (English when the locale lacks it); the key itself when it has no plain
  // text, so a missing key shows instead of an empty label.
  Q_INVOKABLE QString text(const QString& key) const;
  // The standard widgets' own texts, which the app's tables do not hold: "back", "close".
  Q_INVOKABLE QString toolkit(const QString& which) const;

 private:
  std::shared_ptr<const i18n::AppTexts> texts_;
};

// The UI texts of the chosen locale for QML: `Texts.table.text("common.ok")`. The table object is
// replaced when the locale changes, so every binding that reads a text is evaluated again.
class Texts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(vesk::ui::TextLookup* table READ table NOTIFY tableChanged)

 public:
  static Texts& instance();
  static Texts* create(QQmlEngine*, QJSEngine*);

  TextLookup* table() const { return table_; }
  void setTexts(std::shared_ptr<const i18n::AppTexts> texts);

 signals:
  void tableChanged();

 private:
  Texts();
  TextLookup* table_ = nullptr;
};

}  // namespace vesk::ui
