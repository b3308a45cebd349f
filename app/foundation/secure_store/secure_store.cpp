/*
 * Forwards reads, writes and removals to a storage plug-in, waits for its answer and turns its
 * error text into a SecureStoreError that names the operation. The provider looks the plug-in up
 * when it builds the store.
 */
#include "secure_store/secure_store.h"

#include "providers/providers.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"

namespace vesk::foundation {
namespace {

// For example, a `why` of "locked" on a read gives "secure store read failed: locked".
SecureStoreError failure(const char* what, const QString& why) {
  return SecureStoreError{std::string(what) + ": " + why.toStdString()};
}

const SecureStoreError kNoStore{"no secure store is registered"};

}  // namespace

QCoro::Task<std::expected<std::optional<QString>, SecureStoreError>> SecureStore::read(
    QString key) {
  // Tested on each call, not once at construction: a QPointer turns null by itself when the
  // plug-in object is destroyed.
  if (!backend_) co_return std::unexpected(kNoStore);
  auto answer = co_await backend_->read(key);
  if (!answer) co_return std::unexpected(failure("secure store read failed", answer.error()));
  co_return std::move(*answer);
}

QCoro::Task<std::expected<void, SecureStoreError>> SecureStore::write(QString key, QString value) {
  if (!backend_) co_return std::unexpected(kNoStore);
  auto answer = co_await backend_->write(key, value);
  if (!answer) co_return std::unexpected(failure("secure store write failed", answer.error()));
  co_return {};
}

QCoro::Task<std::expected<void, SecureStoreError>> SecureStore::remove(QString key) {
  if (!backend_) co_return std::unexpected(kNoStore);
  auto answer = co_await backend_->remove(key);
  if (!answer) co_return std::unexpected(failure("secure store remove failed", answer.error()));
  co_return {};
}

Provider<std::shared_ptr<SecureStore>> secureStoreProvider("secureStoreProvider", [](Ref&) {
  return std::make_shared<SecureStore>(
      plugins::findPlugin<plugins::SecureStorage>(plugins::kSecureStorage));
});

}  // namespace vesk::foundation
