#include "secure_store/secure_store.h"

#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"

namespace vesk::foundation {

plugins::SecureStorage& SecureStore::backend() const {
  if (!backend_) throw SecureStoreError("no secure store is registered");
  return *backend_;
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
  auto answer = co_await backend().read(key);
  if (!answer) throw SecureStoreError("secure store read failed: " + answer.error().toStdString());
  std::optional<QString> value = std::move(*answer);
  co_return value;
}

QCoro::Task<void> SecureStore::write(QString key, QString value) {
  auto answer = co_await backend().write(key, value);
  if (!answer) throw SecureStoreError("secure store write failed: " + answer.error().toStdString());
}

QCoro::Task<void> SecureStore::remove(QString key) {
  auto answer = co_await backend().remove(key);
  if (!answer)
    throw SecureStoreError("secure store remove failed: " + answer.error().toStdString());
}

Provider<std::shared_ptr<SecureStore>> secureStoreProvider("secureStoreProvider", [](Ref&) {
  return std::make_shared<SecureStore>(
      plugins::findPlugin<plugins::SecureStorage>(plugins::kSecureStorage));
});

}  // namespace vesk::foundation
