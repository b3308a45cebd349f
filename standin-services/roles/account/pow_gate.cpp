/*
 * Hands out random challenges and checks the proofs that spend them. `issue` records each
 * challenge in `open_` and `admits` removes it, so a challenge works once. A proof is good when
 * the SHA-256 of "challenge:nonce" starts with at least `difficulty_` zero bits.
 */
#include "roles/account/pow_gate.h"

#include <algorithm>
#include <array>
#include <bit>

#include <openssl/evp.h>
#include <QByteArray>
#include <QRandomGenerator>

namespace vesk::standin {
namespace {

int leadingZeroBits(const std::array<unsigned char, 32>& digest) {
  int count = 0;
  for (const auto byte : digest) {
    // A digest starting 00 1f gives 8 + 3 = 11.
    if (byte != 0) return count + std::countl_zero(byte);
    count += 8;
  }
  return count;
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.size() <= 20 &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

nlohmann::ordered_json PowGate::issue() {
  std::array<quint32, 4> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  const auto challenge =
      QByteArray(reinterpret_cast<const char*>(random.data()), sizeof random).toHex().toStdString();
  open_.insert(challenge);
  return nlohmann::ordered_json{{"challenge", challenge}, {"difficulty", difficulty_}};
}

bool PowGate::admits(const nlohmann::ordered_json& body) {
  if (!body.is_object()) return false;
  const auto challenge = body.find("pow_challenge");
  const auto nonce = body.find("pow_nonce");
  if (challenge == body.end() || nonce == body.end() || !challenge->is_string() ||
      !nonce->is_string())
    return false;
  // Erased before the nonce is examined, so a failed attempt also spends the challenge.
  if (open_.erase(challenge->get<std::string>()) == 0) return false;
  const auto nonceText = nonce->get<std::string>();
  if (!allDigits(nonceText)) return false;
  const auto text = challenge->get<std::string>() + ":" + nonceText;
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    return false;
  if (leadingZeroBits(digest) < difficulty_) return false;
  // Comes last, so only proofs that are otherwise good lower the count.
  if (refuse_ > 0) {
    --refuse_;
    return false;
  }
  return true;
}

}  // namespace vesk::standin
