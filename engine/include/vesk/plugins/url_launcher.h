#pragma once

#include <QObject>
#include <QUrl>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

// Opens links with the system's handler.
class VESK_ENGINE_EXPORT UrlLauncher : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~UrlLauncher() override = default;
  virtual bool canLaunch(const QUrl& url) const = 0;
  virtual bool launch(const QUrl& url) = 0;
};

}  // namespace vesk::plugins
