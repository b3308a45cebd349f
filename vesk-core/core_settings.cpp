/*
 * Turns the options text into CoreSettings, checking the nesting depth before the parser sees it.
 * A missing key keeps its default, while a present key with a wrong type or range refuses the
 * whole text.
 */
#include "core_settings.h"

#include <nlohmann/json.hpp>

#include "json_depth.h"

namespace vesk::standin_core {

std::expected<CoreSettings, std::string> parseCoreSettings(std::string_view json) {
  if (!withinJsonDepth(json))
    return std::unexpected("settings are nested more than " + std::to_string(kMaxJsonDepth) +
                           " levels deep");
  // With exceptions turned off, malformed text gives a discarded value, caught on the next line.
  const auto root = nlohmann::json::parse(json, nullptr, false);
  if (root.is_discarded() || !root.is_object())
    return std::unexpected("settings are not a JSON object");
  CoreSettings settings;
  settings.json = std::string(json);
  if (const auto port = root.find("mixed-port"); port != root.end()) {
    // The type is tested first because get would throw on a text; 8080.0 is refused as well.
    if (!port->is_number_integer() || port->get<long long>() < 0 || port->get<long long>() > 65535)
      return std::unexpected("\"mixed-port\" must be an integer from 0 to 65535");
    settings.mixedPort = port->get<int>();
  }
  if (const auto interval = root.find("url-test-interval"); interval != root.end()) {
    if (!interval->is_number_integer() || interval->get<long long>() < 0)
      return std::unexpected("\"url-test-interval\" must be a whole number of seconds");
    settings.urlTestInterval = std::chrono::seconds(interval->get<long long>());
  }
  return settings;
}

}  // namespace vesk::standin_core
