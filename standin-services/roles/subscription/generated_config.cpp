/*
 * Produces proxy configurations for subscription answers in two steps: a scenario spec is read
 * into a list of locations, either counted out from one template or listed one by one, and that
 * list is rendered as JSON. Both readers refuse an empty result, so the groups in the rendered
 * configuration have at least one location when the list comes from them. Errors carry the place
 * in the scenario.
 */
#include "roles/subscription/generated_config.h"

#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

void check(bool condition, const std::string& where, const std::string& what) {
  if (!condition) throw ScenarioError(where + ": " + what);
}

// The type test stands first in the chain, so get<int> is not reached for a text or an object.
// Ports 1 and 65535 are accepted, 0 is not.
int portOf(const nlohmann::ordered_json& value, const std::string& where) {
  check(value.is_number_integer() && value.get<int>() >= 1 && value.get<int>() <= 65535, where,
        "a port from 1 to 65535 is expected");
  return value.get<int>();
}

}  // namespace

nlohmann::ordered_json generatedConfig(const std::vector<GeneratedLocation>& locations) {
  nlohmann::ordered_json tags = nlohmann::ordered_json::array();
  for (const auto& location : locations) tags.push_back(location.tag);
  // The selector needs "auto" ahead of the locations, while the urltest group takes the locations
  // alone, since it must not contain itself. For tags A and B the selector lists auto, A, B and
  // the group lists A, B.
  nlohmann::ordered_json selectMembers = nlohmann::ordered_json::array({"auto"});
  selectMembers.insert(selectMembers.end(), tags.begin(), tags.end());
  nlohmann::ordered_json outbounds = nlohmann::ordered_json::array();
  // A braced list whose items are all pairs starting with a text becomes a JSON object, not an
  // array; an item of another shape would silently change the result's type.
  outbounds.push_back(
      {{"type", "selector"}, {"tag", "select"}, {"outbounds", selectMembers}, {"default", "auto"}});
  outbounds.push_back({{"type", "urltest"}, {"tag", "auto"}, {"outbounds", tags}});
  for (const auto& location : locations) {
    nlohmann::ordered_json proxy{{"type", "vless"},
                                 {"tag", location.tag},
                                 {"server", location.server},
                                 {"server_port", location.port}};
    nlohmann::ordered_json ipinfo = nlohmann::ordered_json::object();
    if (!location.country.empty()) ipinfo["country_code"] = location.country;
    if (!location.city.empty()) ipinfo["city"] = location.city;
    // The ipinfo object is left out altogether when both country and city are empty, so a reader
    // sees no key instead of an empty object.
    if (!ipinfo.empty()) proxy["ipinfo"] = ipinfo;
    outbounds.push_back(std::move(proxy));
  }
  outbounds.push_back({{"type", "direct"}, {"tag", "direct"}});
  return {{"outbounds", outbounds}};
}

std::vector<GeneratedLocation> countedLocations(const nlohmann::ordered_json& spec,
                                                const std::string& where) {
  check(spec.is_object() && spec.contains("count") && spec.at("count").is_number_integer() &&
            spec.at("count").get<int>() >= 1,
        where, "{\"count\": 1 or more, \"server\", \"port\"} is expected");
  // Server and port keep the struct's defaults unless the spec gives them. The locations are
  // copies of this base and differ in tag only: count 3 gives "Location 1", "Location 2" and
  // "Location 3" at the same server and port.
  GeneratedLocation base;
  if (spec.contains("server")) base.server = spec.at("server").get<std::string>();
  if (spec.contains("port")) base.port = portOf(spec.at("port"), where + ".port");
  std::vector<GeneratedLocation> locations;
  const int count = spec.at("count").get<int>();
  locations.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    auto location = base;
    location.tag = "Location " + std::to_string(i);
    locations.push_back(std::move(location));
  }
  return locations;
}

std::vector<GeneratedLocation> listedLocations(const nlohmann::ordered_json& spec,
                                               const RoleContext& context,
                                               const std::string& where) {
  check(spec.is_array() && !spec.empty(), where, "a list of locations is expected");
  std::vector<GeneratedLocation> locations;
  for (std::size_t i = 0; i < spec.size(); ++i) {
    const auto& item = spec[i];
    // The index in the message starts at 0, so the first location is reported as where[0].
    const auto at = where + "[" + std::to_string(i) + "]";
    check(item.is_object() && item.contains("tag") && item.at("tag").is_string(), at,
          "a location needs a \"tag\"");
    GeneratedLocation location;
    location.tag = item.at("tag").get<std::string>();
    if (item.contains("server")) location.server = item.at("server").get<std::string>();
    // A listener name wins over a port written beside it, and lets a scenario point at a port
    // known only to the running program. With neither key the default 443 stays.
    if (item.contains("listener")) {
      const auto name = item.at("listener").get<std::string>();
      // A context without a lookup function is treated like an unknown name, so both end in the
      // same scenario error instead of a call on an empty std::function.
      const auto port = context.listenerPort ? context.listenerPort(name) : std::nullopt;
      check(port.has_value(), at, "no listener [" + name + "]");
      location.port = *port;
    } else if (item.contains("port")) {
      location.port = portOf(item.at("port"), at + ".port");
    }
    if (item.contains("country")) location.country = item.at("country").get<std::string>();
    if (item.contains("city")) location.city = item.at("city").get<std::string>();
    locations.push_back(std::move(location));
  }
  return locations;
}

}  // namespace vesk::standin
