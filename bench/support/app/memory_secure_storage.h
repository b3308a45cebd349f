#pragma once

#include <map>

#include "vesk/plugins/secure_storage.h"

namespace vesk::bench {

// The secure store's backend in memory: a bench measures the app, not the keyring.
class MemorySecureStorage : public plugins::SecureStorage {
 public:
  QCoro::Task<std::expected<std::optional<QString>, QString>> read(QString key) override;
  QCoro::Task<std::expected<void, QString>> write(QString key, QString value) override;
  QCoro::Task<std::expected<void, QString>> remove(QString key) override;

 private:
  std::map<QString, QString> values_;
};

}  // namespace vesk::bench
