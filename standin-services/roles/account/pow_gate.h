#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace vesk::standin {

// The account service's proof-of-work gate: challenges it issued, each good for one proof, and
// the check that SHA-256 of challenge + ":" + nonce has the difficulty's leading zero bits.
class PowGate {
 public:
  // The difficulty of the challenges to come, in bits.
  void setDifficulty(int bits) { difficulty_ = bits; }
  int difficulty() const { return difficulty_; }
  // Good proofs refused all the same (a gate that changed its mind), one per count.
  void setProofsToRefuse(int count) { refuse_ = count; }

  // {"challenge": <fresh text>, "difficulty": <bits>}
  nlohmann::ordered_json issue();
  // Whether a gated body carries a proof of a challenge issued here and not yet used; the
  // challenge is used up either way.
  bool admits(const nlohmann::ordered_json& body);

 private:
  int difficulty_ = 8;
  int refuse_ = 0;
  std::set<std::string> open_;
};

}  // namespace vesk::standin
