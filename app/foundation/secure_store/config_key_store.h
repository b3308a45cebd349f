#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "async/wait_list.h"
#include "providers/providers_fwd.h"
#include "secure_store/secret_bytes.h"
#include "secure_store/secure_random.h"
#include "secure_store/secure_store.h"

namespace vesk::foundation {

// The secure store key of the per-install configuration key.
inline constexpr char kConfigKeyName[] = "vesk_config_key";
inline constexpr std::size_t kConfigKeySize = 32;

// The per-install key that seals the stored profile configurations. It is made on the first
// request ever, kept in the secure store as standard Base64, and held in memory once loaded.
// Its value is never logged.
class ConfigKeyStore : public std::enable_shared_from_this<ConfigKeyStore> {
 public:
  explicit ConfigKeyStore(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

  // A copy of the 32-byte key, or none when no usable key can be had. Concurrent first requests
  // share one load, so they cannot make two different keys.
  QCoro::Task<std::optional<SecretBytes>> key();

 private:
  struct Load {
    bool done = false;
    std::optional<SecretBytes> key;
    WaitList waiters;
  };

  // Why no key could be read or made.
  using KeyFailure = std::variant<SecureStoreError, SecureRandomError>;

  QCoro::Task<std::optional<SecretBytes>> load();
  // The stored key, a new one when none was stored, or none when the stored one cannot be used.
  QCoro::Task<std::expected<std::optional<SecretBytes>, KeyFailure>> readOrCreate();
  QCoro::Task<std::expected<SecretBytes, KeyFailure>> makeNewKey();

  std::shared_ptr<SecureStore> store_;
  std::optional<SecretBytes> loaded_;
  std::shared_ptr<Load> pending_;
};

extern Provider<std::shared_ptr<ConfigKeyStore>> configKeyStoreProvider;

}  // namespace vesk::foundation
