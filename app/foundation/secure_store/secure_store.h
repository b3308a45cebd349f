#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "providers/providers.h"
#include "vesk/plugins/secure_storage.h"

namespace vesk::foundation {

// The secure store could not be reached or refused the request.
class SecureStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Small secrets under text keys, kept by the operating system's credential store (the engine's
// secure storage plug-in). Used with the store's default options. Every call throws
// SecureStoreError when the store fails; its message never holds a stored value.
class SecureStore {
 public:
  // A null backend is a platform without a secure store: every call fails.
  explicit SecureStore(plugins::SecureStorage* backend) : backend_(backend) {}

  // The value under `key`, or none when there is none.
  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<void> write(QString key, QString value);
  QCoro::Task<void> remove(QString key);

 private:
  plugins::SecureStorage& backend() const;

  QPointer<plugins::SecureStorage> backend_;
};

// The store over the plug-in the engine registered under its name.
extern Provider<std::shared_ptr<SecureStore>> secureStoreProvider;

}  // namespace vesk::foundation
