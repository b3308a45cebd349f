#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QDateTime>

#include "records/record.h"

namespace vesk::updates {

// What the app remembers about its rule sets between runs (rulesets-state.json).
struct RulesetState {
  // A downloaded set installed but not yet confirmed by a core start.
  std::optional<std::string> pending;
  // Versions that failed and are never installed again, oldest first.
  std::vector<std::string> rejected;
  // When the mirror check last completed (UTC).
  std::optional<QDateTime> lastCheck;

  bool operator==(const RulesetState&) const = default;
  static constexpr std::string_view kRecordName = "RulesetState";
  static constexpr auto kFields =
      std::tuple{foundation::field("pending", &RulesetState::pending),
                 foundation::field("rejected", &RulesetState::rejected),
                 foundation::field("lastCheck", &RulesetState::lastCheck)};
};

// At most this many rejected versions are kept after an addition.
inline constexpr std::size_t kMaxRejectedVersions = 5;

// The JSON text: "pending" (when set), "rejected", "last_check" (when set) in that order.
std::string encodeRulesetState(const RulesetState& state);
// Reads the JSON text; fails only when it is not a JSON object. Members of another type are
// skipped.
std::expected<RulesetState, std::string> parseRulesetState(std::string_view text);

// The state with `version` moved to the end of the rejected list, cut to its last five.
RulesetState addRejectedVersion(RulesetState state, const std::string& version);

// "2025-03-01T10:00:00.000Z": UTC, milliseconds always, microseconds when not zero.
std::string rulesetTimeText(const QDateTime& time);

}  // namespace vesk::updates
