/*
 * Seals configuration text into one block of bytes and opens it again. Both directions ask the key
 * store for the key on each call and bind the stem as associated data, so the stem given to open
 * must equal the one given to seal. Sealing reports failure by throwing, opening by a returned
 * value. Opening tests in a fixed order: key, size, version, tag, then UTF-8.
 */
#include "profiles/config/profile_config_cipher.h"

#include "providers/providers.h"
#include "secure_store/aes_gcm.h"
#include "secure_store/secure_random.h"

namespace vesk::profiles {
namespace {

QByteArray bytesOf(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ConfigCipherException::ConfigCipherException(ConfigCipherRejection rejection)
    : std::runtime_error("ConfigCipherException(" + foundation::enumName(rejection) + ")"),
      rejection_(rejection) {}

std::string sealedConfigFailureText(const SealedConfigFailure& failure) {
  if (const auto* rejection = std::get_if<ConfigCipherRejection>(&failure))
    return foundation::enumName(*rejection);
  return "cipher fault: " + std::get<ConfigCipherFault>(failure).reason;
}

QCoro::Task<QByteArray> ProfileConfigCipher::sealConfig(std::string text, std::string stem) {
  std::optional<foundation::SecretBytes> key = co_await keys_->key();
  if (!key) throw ConfigCipherException(ConfigCipherRejection::keyUnavailable);
  // GCM breaks down when a nonce repeats under one key, so every seal draws a new one; sealing the
  // same text again therefore gives other bytes.
  const auto nonce = foundation::secureRandomBytes(foundation::kAesGcmNonceSize);
  if (!nonce) throw ConfigSealError(nonce.error().reason);
  const auto ciphertext = foundation::aesGcmSeal(*key, *nonce, bytesOf(text), bytesOf(stem));
  if (!ciphertext) throw ConfigSealError(ciphertext.error().reason);
  QByteArray sealed;
  // Version, nonce, then ciphertext with tag: a text of 100 bytes gives 1 + 12 + 116 = 129 bytes.
  sealed.reserve(static_cast<qsizetype>(1 + nonce->size() + ciphertext->size()));
  sealed.append(static_cast<char>(kSealedConfigVersion));
  sealed.append(*nonce);
  sealed.append(*ciphertext);
  co_return sealed;
}

QCoro::Task<std::expected<std::string, SealedConfigFailure>> ProfileConfigCipher::openSealedConfig(
    QByteArray bytes, std::string stem) {
  using Result = std::expected<std::string, SealedConfigFailure>;
  std::optional<foundation::SecretBytes> key = co_await keys_->key();
  // The key comes first: without it nothing about the file can be judged.
  if (!key) co_return Result(std::unexpected(ConfigCipherRejection::keyUnavailable));
  // The minimum is 1 version byte, 12 of nonce and 16 of tag, the size of a sealed empty text.
  // Passing it also makes the at(0) below valid.
  if (static_cast<std::size_t>(bytes.size()) < kSealedConfigMinimumSize)
    co_return Result(std::unexpected(ConfigCipherRejection::tooShort));
  if (static_cast<unsigned char>(bytes.at(0)) != kSealedConfigVersion)
    co_return Result(std::unexpected(ConfigCipherRejection::unsupportedVersion));
  const auto nonceSize = static_cast<qsizetype>(foundation::kAesGcmNonceSize);
  const auto plain = foundation::aesGcmOpen(*key, bytes.mid(1, nonceSize), bytes.mid(1 + nonceSize),
                                            bytesOf(stem));
  if (!plain) {
    // Only bytes that fail their tag are the file's fault; a cipher that cannot run is not.
    if (const auto* fault = std::get_if<foundation::AesGcmCipherFailed>(&plain.error()))
      co_return Result(std::unexpected(ConfigCipherFault{fault->reason}));
    co_return Result(std::unexpected(ConfigCipherRejection::authFailed));
  }
  std::string text(plain->constData(), static_cast<std::size_t>(plain->size()));
  // The tag shows only that these bytes were sealed under this key and stem; sealConfig does not
  // test the encoding, so it is tested here.
  if (!isStrictUtf8(text)) co_return Result(std::unexpected(ConfigCipherRejection::notUtf8));
  co_return Result(std::move(text));
}

// Takes one sequence per turn: the lead byte sets the length and the range allowed for the second
// byte, and later bytes need only be 80 to BF. E0 80 80 fails because its second byte is below A0.
bool isStrictUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could start only overlong forms, and 80 to BF are no lead bytes, so these fall
    // through to the rejection.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // no overlong forms
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (i + length > n) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

foundation::Provider<std::shared_ptr<ProfileConfigCipher>> profileConfigCipherProvider(
    "profileConfigCipherProvider", [](foundation::Ref& ref) {
      return std::make_shared<ProfileConfigCipher>(ref.watch(foundation::configKeyStoreProvider));
    });

}  // namespace vesk::profiles
