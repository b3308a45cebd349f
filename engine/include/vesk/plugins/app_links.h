#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

// Incoming links: the one the program was started with and those forwarded by later starts.
class VESK_ENGINE_EXPORT AppLinks : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~AppLinks() override = default;
  // The link of the launch, if any ("" otherwise).
  virtual QString initialLink() const = 0;
  // Hands a link to the app as if it had been forwarded.
  virtual void deliver(const QString& link) = 0;

 signals:
  void linkReceived(const QString& link);
};

}  // namespace vesk::plugins
