/*
 * Decodes base64 without leniency: length and padding are checked first, then each character
 * becomes six bits and whole bytes are taken off a bit buffer. The UTF-8 form runs the same
 * decoder and then checks the bytes.
 */
#include "profiles/parse/base64_text.h"

#include <cstdint>

#include "profiles/config/profile_config_cipher.h"

namespace vesk::profiles {
namespace {

int sextet(char c, Base64Alphabet alphabet) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (alphabet == Base64Alphabet::urlSafe) {
    if (c == '-') return 62;
    if (c == '_') return 63;
  } else {
    if (c == '+') return 62;
    if (c == '/') return 63;
  }
  return -1;
}

}  // namespace

std::optional<QByteArray> decodeBase64Strict(std::string_view text, Base64Alphabet alphabet) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return std::nullopt;
  const std::string_view body = text.substr(0, text.size() - padding);
  QByteArray out;
  // The exact size: 4 characters give 3 bytes, 3 give 2 and 2 give 1.
  out.reserve(static_cast<qsizetype>(body.size() * 3 / 4));
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : body) {
    const int value = sextet(c, alphabet);
    if (value < 0) return std::nullopt;
    buffer = ((buffer << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
    bits += 6;
    // "QUI=" holds 16, 20 and 8: after two characters 12 bits yield 0x41 and leave 4, after the
    // third 10 bits yield 0x42 and leave 2, so the result is "AB".
    if (bits >= 8) {
      bits -= 8;
      out.append(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::optional<std::string> decodeBase64Utf8(std::string_view text) {
  const auto bytes = decodeBase64Strict(text, Base64Alphabet::standard);
  if (!bytes) return std::nullopt;
  std::string decoded(bytes->constData(), static_cast<std::size_t>(bytes->size()));
  if (!isStrictUtf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace vesk::profiles
