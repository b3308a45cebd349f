/*
 * Reduces a configuration to a short identity of its servers: parse, collect the distinct server
 * strings, hash them and keep half of the digest. The order of the outbounds, repeats and their
 * other fields have no effect on the result.
 */
#include "profiles/config/hub_fingerprint.h"

#include <array>
#include <set>

#include <openssl/evp.h>
#include <QString>
#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace vesk::profiles {
namespace {

bool isBlank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

}  // namespace

std::optional<std::string> hubFingerprint(std::string_view configuration) {
  const auto parsed = foundation::parseJson(configuration);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& document = *parsed;
  const auto outbounds = document.find("outbounds");
  if (outbounds == document.end() || !outbounds->is_array()) return std::nullopt;

  // std::string orders by code unit, as the digest wants.
  std::set<std::string> servers;
  for (const auto& outbound : *outbounds) {
    if (!outbound.is_object()) continue;
    const auto server = outbound.find("server");
    if (server == outbound.end() || !server->is_string()) continue;
    const auto& text = server->get_ref<const std::string&>();
    // The text goes in untrimmed, so "a" and " a" count as two servers.
    if (!isBlank(text)) servers.insert(text);
  }
  if (servers.empty()) return std::nullopt;

  std::string joined;
  for (const auto& server : servers) {
    // The separator keeps the borders: without it "ab", "c" and "a", "bc" would both hash as
    // "abc".
    if (!joined.empty()) joined += '\n';
    joined += server;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(joined.data(), joined.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte gives two digits, so the loop stops after 16 of the 32 digest bytes.
  for (unsigned int i = 0; i < length && hex.size() < 32; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

}  // namespace vesk::profiles
