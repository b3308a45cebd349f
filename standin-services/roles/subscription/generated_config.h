#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/service_role.h"

namespace vesk::standin {

// One proxy of a generated configuration.
struct GeneratedLocation {
  std::string tag;
  std::string server = "127.0.0.1";
  int port = 443;
  std::string country;
  std::string city;
};

// A configuration in the core's format: a selector "select" (default "auto") over a urltest
// group "auto" and every location, then the locations, then "direct".
nlohmann::ordered_json generatedConfig(const std::vector<GeneratedLocation>& locations);

// The locations of an "outbounds" spec ({"count", "server", "port"}: "Location 1" to N) or a
// "locations" spec (a list of {"tag", "listener" or "port", "server", "country", "city"}).
// Throws ScenarioError naming `where` for anything else.
std::vector<GeneratedLocation> countedLocations(const nlohmann::ordered_json& spec,
                                                const std::string& where);
std::vector<GeneratedLocation> listedLocations(const nlohmann::ordered_json& spec,
                                               const RoleContext& context,
                                               const std::string& where);

}  // namespace vesk::standin
