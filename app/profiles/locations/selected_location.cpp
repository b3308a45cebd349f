/*
 * Converts the chosen location and the pending pick to and from the short JSON texts kept in the
 * preferences. The readers turn bad input into an empty result instead of throwing, so callers
 * need no error handling of their own for a damaged text. A location needs a non-empty label to
 * count, whereas a pending pick may come back with either tag empty.
 */
#include "profiles/locations/selected_location.h"

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace vesk::profiles {

ExitMode exitModeByName(const std::optional<std::string>& name) {
  if (!name) return ExitMode::chosen;
  return foundation::enumFromName<ExitMode>(*name).value_or(ExitMode::chosen);
}

std::string selectedLocationToJson(const SelectedLocation& location) {
  // The ordered type writes the keys in the order they are set here.
  nlohmann::ordered_json object;
  object["n"] = location.label;
  object["c"] = location.countryCode;
  object["m"] = foundation::enumName(location.mode);
  return object.dump();
}

std::optional<SelectedLocation> readSelectedLocation(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  try {
    const auto object = foundation::parseJsonOrThrow(*text);
    if (!object.is_object()) return std::nullopt;
    const auto name = object.find("n");
    if (name == object.end()) return std::nullopt;
    // A value that is not a string makes get() throw, which the catch below turns into no
    // location; the same holds for "c" and "m".
    SelectedLocation location{.label = name->get<std::string>()};
    if (location.label.empty()) return std::nullopt;
    if (const auto code = object.find("c"); code != object.end())
      location.countryCode = code->get<std::string>();
    if (const auto mode = object.find("m"); mode != object.end()) {
      // Null is tested first because get<std::string>() would throw on it and lose the whole
      // location; this way the mode is just `chosen`.
      location.mode =
          exitModeByName(mode->is_null() ? std::nullopt : std::optional(mode->get<std::string>()));
    } else {
      const auto automatic = object.find("a");
      // Only the JSON boolean true matches; the string "true" gives `chosen`.
      const bool fastest = automatic != object.end() && *automatic == true;
      location.mode = fastest ? ExitMode::fastest : ExitMode::chosen;
    }
    return location;
  } catch (const std::exception&) {
    // Not JSON, or a value of the wrong type: no stored choice.
    return std::nullopt;
  }
}

std::string pendingChoiceToJson(const PendingChoice& choice) {
  nlohmann::ordered_json object;
  object["g"] = choice.groupTag;
  object["o"] = choice.outboundTag;
  return object.dump();
}

PendingChoice readPendingChoice(const std::string& text) {
  try {
    const auto object = foundation::parseJsonOrThrow(text);
    if (!object.is_object()) return {};
    PendingChoice choice;
    // A missing key leaves its tag empty and the other one is still read.
    if (const auto group = object.find("g"); group != object.end())
      choice.groupTag = group->get<std::string>();
    if (const auto outbound = object.find("o"); outbound != object.end())
      choice.outboundTag = outbound->get<std::string>();
    return choice;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace vesk::profiles
