#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <nlohmann/json.hpp>

namespace vesk::profiles {

// A text without its surrounding white space.
std::string trimmedCopy(std::string_view text);

// A whole number written in decimal with an optional sign, blanks around it allowed; none for
// anything else (a fraction, an empty text, a number beyond 64 bits).
std::optional<std::int64_t> parseWholeNumber(std::string_view text);
// A whole number, else a decimal number with its fraction cut off; none when neither reads.
std::optional<std::int64_t> parseNumberCut(std::string_view text);
// A JSON number with any fraction cut off, or a text read as a whole number; none otherwise.
std::optional<std::int64_t> wholeNumberOf(const nlohmann::json& value);

// The local time `seconds` after 1970-01-01 UTC. The offset comes from the system's time-zone
// rules, not the C runtime's local-time functions, which fail far in the future (some stop at
// 2038 or 3000); times beyond year 9999 are held at its end.
QDateTime localTimeFromEpochSeconds(std::int64_t seconds);

}  // namespace vesk::profiles
