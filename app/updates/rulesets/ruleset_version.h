#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vesk::updates {

using RulesetInstant = std::chrono::sys_time<std::chrono::microseconds>;

// A set's version read as a UTC instant: a date that exists ("2024-02-29", midnight UTC) or a UTC
// date-time ("2024-02-29T10:00:00.5Z"); none for anything else.
std::optional<RulesetInstant> parseRulesetVersion(std::string_view text);

// Whether `version` reads and is strictly later than `than`; a `than` that does not read counts
// as older than everything.
bool isNewerRulesetVersion(std::string_view version, std::string_view than);

}  // namespace vesk::updates
