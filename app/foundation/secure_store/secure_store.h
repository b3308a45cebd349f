#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"
#include "vesk/plugins/secure_storage.h"

namespace vesk::foundation {

// The secure store could not be reached or refused the request. Its message never holds a stored
// value.
struct SecureStoreError {
  std::string message;
  static constexpr std::string_view kTypeName = "SecureStoreError";
  bool operator==(const SecureStoreError&) const = default;
};

// Small secrets under text keys, kept by the operating system's credential store (the engine's
// secure storage plug-in). Used with the store's default options.
class SecureStore {
 public:
  // A null backend is a platform without a secure store: every call fails.
  explicit SecureStore(plugins::SecureStorage* backend) : backend_(backend) {}

  // The value under `key`, or none when there is none.
  QCoro::Task<std::expected<std::optional<QString>, SecureStoreError>> read(QString key);
  QCoro::Task<std::expected<void, SecureStoreError>> write(QString key, QString value);
  QCoro::Task<std::expected<void, SecureStoreError>> remove(QString key);

 private:
  QPointer<plugins::SecureStorage> backend_;
};

// The store over the plug-in the engine registered under its name.
extern Provider<std::shared_ptr<SecureStore>> secureStoreProvider;

}  // namespace vesk::foundation
