/*
 * Turns a cryptolink payload into the https address sealed in it, by one run of checks in which
 * each failure returns its own result. decodeCryptolink fetches the key, trims and pads the text,
 * decodes it, splits the bytes into version, nonce and sealed rest, opens that rest and checks the
 * plain text. The key comes through a callable, so callers can supply another source.
 */
#include "profiles/links/cryptolink.h"

#include <cstdio>

#include <QByteArray>

#include "profiles/config/profile_config_cipher.h"
#include "profiles/parse/base64_text.h"
#include "profiles/parse/text_rules.h"
#include "secure_store/aes_gcm.h"

namespace vesk::profiles {
CryptolinkKeySource appCryptolinkKey() {
  return [] { return loadCryptolinkKey(); };
}

std::string versionHex(int version) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(version));
  return text;
}

std::string restoreBase64Padding(std::string_view payload) {
  std::string padded(payload);
  while (padded.size() % 4 != 0) padded += '=';
  return padded;
}

VeskLinkDecodeResult decodeCryptolink(std::string_view payload, const CryptolinkKeySource& key) {
  // Held for the whole decode and wiped by its destructor on every path, exceptions included.
  std::optional<foundation::SecretBytes> copy = key ? key() : std::nullopt;
  // An empty callable ends here too, just like a source that gives no key.
  if (!copy || copy->size() != kCryptolinkKeySize)
    return VeskLinkRejected{VeskLinkRejection::keyUnavailable};
  const auto text = trimmedCopy(payload);
  if (text.empty()) return VeskLinkRejected{VeskLinkRejection::empty};
  // Trimming has to come before padding, because blanks would count towards the multiple of 4.
  const auto bytes = decodeBase64Strict(restoreBase64Padding(text), Base64Alphabet::urlSafe);
  if (!bytes) return VeskLinkRejected{VeskLinkRejection::badBase64};
  // 29 is 1 version byte, 12 of nonce and 16 of tag, so the reads below stay inside the bytes.
  if (static_cast<std::size_t>(bytes->size()) < kCryptolinkMinimumSize)
    return VeskLinkRejected{VeskLinkRejection::tooShort};
  const auto version = static_cast<unsigned char>(bytes->at(0));
  if (version != kCryptolinkVersion) return VeskLinkUnsupportedVersion{version};
  const auto nonceSize = static_cast<qsizetype>(foundation::kAesGcmNonceSize);
  // Any failure of the cipher rejects the link; nothing is kept or discarded because of it.
  const auto plain =
      foundation::aesGcmOpen(*copy, bytes->mid(1, nonceSize), bytes->mid(1 + nonceSize), {});
  // The key is not needed after the cipher, so it goes before the plain text is examined.
  copy->wipe();
  if (!plain) return VeskLinkRejected{VeskLinkRejection::authFailed};
  const std::string url(plain->constData(), static_cast<std::size_t>(plain->size()));
  if (!isStrictUtf8(url)) return VeskLinkRejected{VeskLinkRejection::notUtf8};
  // Letter case counts here: an address with an upper-case scheme is refused.
  if (!url.starts_with("https://")) return VeskLinkRejected{VeskLinkRejection::notHttps};
  return VeskLinkDecoded{url};
}

}  // namespace vesk::profiles
