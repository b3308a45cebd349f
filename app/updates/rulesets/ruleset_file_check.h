#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>

namespace vesk::updates {

// The most inflated bytes a rule-set body may have.
inline constexpr std::int64_t kRulesetBodyCap = 16777216;

// Raised by the sink when a body inflates past the cap.
struct RulesetBodyTooLarge {};

// An error of the inflater that is not about the data (memory, a broken library).
class RulesetInflaterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes a rule-set body as it inflates without keeping it: counts the bytes, keeps the first ten
// and sums the Adler-32 checksum.
class RulesetBodySink {
 public:
  // Throws RulesetBodyTooLarge when the count passes the cap; nothing of that chunk is used.
  void add(std::span<const std::uint8_t> chunk);
  void close() {}

  std::int64_t count() const { return count_; }
  const std::vector<std::uint8_t>& firstBytes() const { return firstBytes_; }
  std::uint32_t checksum() const { return (high_ << 16) | low_; }

 private:
  std::int64_t count_ = 0;
  std::vector<std::uint8_t> firstBytes_;
  std::uint32_t low_ = 1;
  std::uint32_t high_ = 0;
};

// The unsigned LEB128 integer at the start of `bytes`; none when it runs out or passes 64 bits.
std::optional<std::uint64_t> readUvarint(std::span<const std::uint8_t> bytes);

// None when `file` is a well-formed rule-set file this build reads, else the first refusal.
// Throws RulesetInflaterError only for an inflater failure that is not about the data.
std::optional<std::string> verifyRulesetFile(const QByteArray& file);

}  // namespace vesk::updates
