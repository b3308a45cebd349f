/*
 * Describes a failed statistics stream as a comparable record, with its names and fields listed as
 * constants for generic record code.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/record.h"

namespace vesk::core {

struct StatsUnexpected {
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;

  bool operator==(const StatsUnexpected&) const = default;
  static constexpr std::string_view kRecordName = "StatsFailure";
  static constexpr std::string_view kVariantName = "unexpected";
  // Pairs each member with its name; a member added to the struct needs an entry here to be seen
  // by code that goes by kFields.
  static constexpr auto kFields =
      std::tuple{foundation::field("error", &StatsUnexpected::error),
                 foundation::field("stackTrace", &StatsUnexpected::stackTrace)};
};

// Why the core's statistics stream gave no figures.
using StatsFailure = std::variant<StatsUnexpected>;

}  // namespace vesk::core
