/*
 * Encodes rule lists into the binary rule-set format and computes the digests under which such
 * files, and other served bytes, are listed. The rules are first written to an uncompressed body,
 * which is then compressed and put behind a plain header.
 */
#include "roles/ruleset_mirror/ruleset_file_writer.h"

#include <stdexcept>

#include <openssl/evp.h>
#include <zlib.h>

namespace vesk::standin {

namespace {

// Seven bits go out per byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02. The do-while makes zero still write one byte.
void appendUvarint(QByteArray& out, std::uint64_t value) {
  do {
    unsigned char byte = value & 0x7f;
    value >>= 7;
    if (value) byte |= 0x80;
    out.append(static_cast<char>(byte));
  } while (value);
}

}  // namespace

QByteArray rulesetFileBytes(const std::vector<RulesetRule>& rules, unsigned char formatVersion) {
  QByteArray body;
  appendUvarint(body, rules.size());
  for (const auto& [kind, text] : rules) {
    if (kind != "domain" && kind != "ip") throw std::invalid_argument("unknown rule kind " + kind);
    body.append(static_cast<char>(kind == "domain" ? 0 : 1));
    appendUvarint(body, text.size());
    body.append(text.data(), static_cast<qsizetype>(text.size()));
  }
  // compressBound gives the worst case; compress2 then overwrites size with the real length, to
  // which the buffer is cut.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  QByteArray compressed(static_cast<qsizetype>(size), '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(body.constData()), static_cast<uLong>(body.size()),
                9) != Z_OK)
    throw std::runtime_error("zlib could not compress a rule list");
  compressed.resize(static_cast<qsizetype>(size));
  QByteArray file("SRS");
  file.append(static_cast<char>(formatVersion));
  return file + compressed;
}

std::string sha256Hex(const QByteArray& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &length,
             EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first, so 0x0a gives "0a".
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0f]);
  }
  return text;
}

}  // namespace vesk::standin
