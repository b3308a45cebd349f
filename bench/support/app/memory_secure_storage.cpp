/*
 * Keeps secrets in a map and answers at once, without suspending or reporting an error. A key that
 * isn't there reads as a success holding an empty optional, and removing one succeeds too.
 */
#include "support/app/memory_secure_storage.h"

namespace vesk::bench {

QCoro::Task<std::expected<std::optional<QString>, QString>> MemorySecureStorage::read(QString key) {
  const auto found = values_.find(key);
  co_return found == values_.end() ? std::optional<QString>() : std::optional(found->second);
}

QCoro::Task<std::expected<void, QString>> MemorySecureStorage::write(QString key, QString value) {
  values_[key] = value;
  co_return std::expected<void, QString>();
}

QCoro::Task<std::expected<void, QString>> MemorySecureStorage::remove(QString key) {
  values_.erase(key);
  co_return std::expected<void, QString>();
}

}  // namespace vesk::bench
