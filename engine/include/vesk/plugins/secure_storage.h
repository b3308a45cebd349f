#pragma once

#include <expected>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "vesk/engine/vesk_engine.h"

namespace vesk::plugins {

// Small secrets kept under the operating system's protection. Every call can fail when the
// store is not reachable; the failure says why.
class VESK_ENGINE_EXPORT SecureStorage : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SecureStorage() override = default;
  virtual QCoro::Task<std::expected<std::optional<QString>, QString>> read(QString key) = 0;
  virtual QCoro::Task<std::expected<void, QString>> write(QString key, QString value) = 0;
  virtual QCoro::Task<std::expected<void, QString>> remove(QString key) = 0;
};

}  // namespace vesk::plugins
