#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "profiles/locations/exit_location.h"
#include "records/record.h"

namespace vesk::profiles {

// The location the home screen shows as chosen.
struct SelectedLocation {
  std::string label;
  std::string countryCode;
  ExitMode mode = ExitMode::chosen;

  bool operator==(const SelectedLocation&) const = default;
  static constexpr std::string_view kRecordName = "SelectedLocation";
  static constexpr auto kFields =
      std::tuple{foundation::field("label", &SelectedLocation::label),
                 foundation::field("countryCode", &SelectedLocation::countryCode),
                 foundation::field("mode", &SelectedLocation::mode)};
};

inline constexpr char kSelectedLocationKey[] = "selected_location";
// A pick made while disconnected, for the core at the next connect.
inline constexpr char kSelectedLocationPendingKey[] = "selected_location_pending";

// The first mode whose name is `name`; `chosen` for any other text and for none.
ExitMode exitModeByName(const std::optional<std::string>& name);
// Compact JSON with the keys n, c, m.
std::string selectedLocationToJson(const SelectedLocation& location);
// None for no text, for a decoding or type error and for an empty "n". Without "m", an older form's
// "a" (true: fastest) gives the mode.
std::optional<SelectedLocation> readSelectedLocation(const std::optional<std::string>& text);

// The pending pick: the group's and the outbound's tags.
struct PendingChoice {
  std::string groupTag;
  std::string outboundTag;
  bool operator==(const PendingChoice&) const = default;
};
std::string pendingChoiceToJson(const PendingChoice& choice);
// Both tags empty when the text is not a JSON object or a value is not a text.
PendingChoice readPendingChoice(const std::string& text);

}  // namespace vesk::profiles
