#pragma once

#include <QObject>
#include <QString>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

// The share service: on the desktop it puts the text on the clipboard.
class VESK_ENGINE_EXPORT Share : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Share() override = default;
  virtual bool shareText(const QString& text) = 0;
  virtual QString clipboardText() const = 0;
};

}  // namespace vesk::plugins
