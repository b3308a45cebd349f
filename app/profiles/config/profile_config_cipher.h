#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"
#include "records/enum_names.h"
#include "secure_store/config_key_store.h"

namespace vesk::profiles {

// Why a sealed configuration cannot be opened.
VESK_ENUM(ConfigCipherRejection, keyUnavailable, tooShort, unsupportedVersion, authFailed, notUtf8)

// The cipher itself failed, so the bytes could not be judged. Unlike a rejection, this says
// nothing against the file.
struct ConfigCipherFault {
  std::string reason;
  bool operator==(const ConfigCipherFault&) const = default;
};

// Why a sealed configuration was not opened: rejected for a reason of the file or the key, or a
// fault of the cipher.
using SealedConfigFailure = std::variant<ConfigCipherRejection, ConfigCipherFault>;

// "authFailed", or "cipher fault: <reason>".
std::string sealedConfigFailureText(const SealedConfigFailure& failure);

// Thrown by sealing when there is no key (with keyUnavailable).
class ConfigCipherException : public std::runtime_error {
 public:
  explicit ConfigCipherException(ConfigCipherRejection rejection);
  ConfigCipherRejection rejection() const { return rejection_; }
  // "ConfigCipherException(keyUnavailable)"
  std::string toText() const { return what(); }

 private:
  ConfigCipherRejection rejection_;
};

// Sealing failed for a reason other than the key: the random source or the cipher.
class ConfigSealError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sealed file: the version byte 1, a fresh 12-byte nonce, then the AES-256-GCM ciphertext of the
// configuration's UTF-8 bytes with its 16-byte tag. The file's stem is the associated data, so a
// file moved to another profile or slot does not open.
inline constexpr unsigned char kSealedConfigVersion = 1;
inline constexpr std::size_t kSealedConfigMinimumSize = 29;

class ProfileConfigCipher {
 public:
  explicit ProfileConfigCipher(std::shared_ptr<foundation::ConfigKeyStore> keys)
      : keys_(std::move(keys)) {}

  // The sealed bytes of `text` (UTF-8) for `stem`. Throws ConfigCipherException(keyUnavailable)
  // without a key, and ConfigSealError when the random source or the cipher fails.
  QCoro::Task<QByteArray> sealConfig(std::string text, std::string stem);
  // The configuration text, or why it cannot be had. Never throws.
  QCoro::Task<std::expected<std::string, SealedConfigFailure>> openSealedConfig(QByteArray bytes,
                                                                                std::string stem);

 private:
  std::shared_ptr<foundation::ConfigKeyStore> keys_;
};

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, nothing cut off.
bool isStrictUtf8(std::string_view bytes);

extern foundation::Provider<std::shared_ptr<ProfileConfigCipher>> profileConfigCipherProvider;

}  // namespace vesk::profiles
