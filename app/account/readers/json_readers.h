#pragma once

// Tolerant readers of the JSON the account and subscription services send: a value of another
// kind than expected is absent, never an error (except a time beyond every calendar).

#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "account/readers/integer_text.h"

namespace vesk::account {

// The member `key` of an object, or null when the value is no object or has no such member.
template <class Json>
const Json* jsonMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A text, trimmed; absent when the value is no text or nothing is left of it.
template <class Json>
std::optional<std::string> readJsonString(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  auto text = trimmedText(value->template get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

// An integer as it is; any other number truncated toward zero; a text read by parseIntegerText;
// absent for anything else.
template <class Json>
std::optional<std::int64_t> readJsonInt(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer() && !value->is_number_unsigned())
    return value->template get<std::int64_t>();
  if (value->is_number_unsigned()) {
    const auto number = value->template get<std::uint64_t>();
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(number, kLargest));
  }
  if (value->is_number_float()) {
    const double truncated = std::trunc(value->template get<double>());
    if (truncated >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (truncated <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(truncated);
  }
  if (value->is_string()) return parseIntegerText(value->template get_ref<const std::string&>());
  return std::nullopt;
}

// A number of seconds or milliseconds since the epoch that lies beyond the calendar's range.
struct EpochOutOfRange {
  std::int64_t value = 0;
  bool operator==(const EpochOutOfRange&) const = default;
};

// The UTC time at the whole second a number names: up to 10^11 it counts seconds, above that
// milliseconds (truncated to the second). Absent for no number, zero or a negative one.
std::expected<std::optional<QDateTime>, EpochOutOfRange> parseEpochTime(
    std::optional<std::int64_t> number);

// The text when it is an https address with a host (the scheme compared without case).
std::optional<std::string> parseHttpsUrl(const std::optional<std::string>& text);

// "true" or "false", trimmed and without case; absent for anything else.
std::optional<bool> parseBoolText(const std::optional<std::string>& text);

}  // namespace vesk::account
