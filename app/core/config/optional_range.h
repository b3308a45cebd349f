#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "records/record.h"

namespace vesk::core {

// A range with optional ends. Inside the options' JSON it is the short text "10-30", "7" or "".
struct OptionalRange {
  std::optional<int> min;
  std::optional<int> max;

  bool operator==(const OptionalRange&) const = default;
  static constexpr std::string_view kRecordName = "OptionalRange";
  static constexpr auto kFields = std::tuple{foundation::field("min", &OptionalRange::min),
                                             foundation::field("max", &OptionalRange::max)};

  // The present ends joined by "-".
  std::string format() const;
  // Throws std::invalid_argument ("Invalid range: <text>", or a part that is no number).
  static OptionalRange parse(const std::string& text);

  // Its own JSON form: {"min": ..., "max": ...}.
  nlohmann::ordered_json toJson() const;
  static OptionalRange fromJson(const nlohmann::ordered_json& json);
};

}  // namespace vesk::core
