/*
 * Converts a range with optional ends to and from two forms: a short text such as "10-30", and an
 * object with "min" and "max". Bad input in either form throws std::invalid_argument.
 */
#include "core/config/optional_range.h"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace vesk::core {
namespace {

// The whole part must be digits: "7x" stops before its end and is refused, and so is a number too
// big for int. std::from_chars takes no leading "+", so one is dropped first and "+7" gives 7.
int parseDecimal(const std::string& part) {
  std::string_view digits = part;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int value = 0;
  const auto* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || stop != end)
    throw std::invalid_argument("Invalid radix-10 number: " + part);
  return value;
}

// A missing key and an explicit null both mean an open end.
std::optional<int> optionalInt(const nlohmann::ordered_json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return std::nullopt;
  if (!found->is_number())
    throw std::invalid_argument(std::string("range ") + key + " is no number");
  return found->get<int>();
}

}  // namespace

std::string OptionalRange::format() const {
  if (min && max) return std::to_string(*min) + "-" + std::to_string(*max);
  if (min) return std::to_string(*min);
  if (max) return std::to_string(*max);
  return "";
}

OptionalRange OptionalRange::parse(const std::string& text) {
  // "10-30" splits into "10" and "30", and "7" stays one part and sets min alone. "5-" leaves an
  // empty second part, which parseDecimal refuses; "1-2-3" gives three parts and fails below.
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const auto dash = text.find('-', from);
    parts.push_back(text.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
    if (dash == std::string::npos) break;
    from = dash + 1;
  }
  if (parts.size() == 1) {
    if (parts[0].empty()) return {};
    return OptionalRange{parseDecimal(parts[0]), std::nullopt};
  }
  if (parts.size() == 2) return OptionalRange{parseDecimal(parts[0]), parseDecimal(parts[1])};
  throw std::invalid_argument("Invalid range: " + text);
}

nlohmann::ordered_json OptionalRange::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  // An open end is written as null, which optionalInt reads back as absent.
  json["min"] = min ? nlohmann::ordered_json(*min) : nlohmann::ordered_json();
  json["max"] = max ? nlohmann::ordered_json(*max) : nlohmann::ordered_json();
  return json;
}

OptionalRange OptionalRange::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) throw std::invalid_argument("a range must be an object");
  return OptionalRange{optionalInt(json, "min"), optionalInt(json, "max")};
}

}  // namespace vesk::core
