/*
 * Turns the core's JSON answer about its outgoing adapter into an EgressAdapter, and renders one
 * as a log text or a netsh command. parseEgressAdapter() ends in one of three ways: an error for
 * text the JSON reader refuses, an empty optional for JSON that describes no checked adapter, or a
 * filled value. The two text functions take the fields as they are and check nothing.
 */
#include "core/routing/egress_adapter.h"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace vesk::core {
namespace {

// Strict on type: a missing key, the text "true" and the number 1 all give false, and none of them
// throws.
bool isTrue(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

std::expected<std::optional<EgressAdapter>, UnreadableEgressAnswer> parseEgressAdapter(
    std::string_view answer) {
  auto parsed = foundation::parseJson(answer);
  if (!parsed) return std::unexpected(UnreadableEgressAnswer{std::move(parsed.error())});
  const nlohmann::json& json = *parsed;
  if (!json.is_object() || !isTrue(json, "checked")) return std::nullopt;
  const auto index = json.find("index");
  const auto alias = json.find("alias");
  const auto forwarding = json.find("forwarding");
  if (index == json.end() || alias == json.end() || forwarding == json.end()) return std::nullopt;
  // A number written as 7.0 is held as floating point and is refused here.
  if (!index->is_number_integer()) return std::nullopt;
  // Read by its own signedness and widened before the range test. Cast straight to int, 4294967303
  // could turn into 7; here it is above 2147483647 and gives none.
  const auto number = index->is_number_unsigned()
                          ? static_cast<long double>(index->get<std::uint64_t>())
                          : static_cast<long double>(index->get<std::int64_t>());
  if (number < 1 || number > std::numeric_limits<int>::max()) return std::nullopt;
  if (!alias->is_string() || alias->get_ref<const std::string&>().empty()) return std::nullopt;
  if (!forwarding->is_boolean()) return std::nullopt;
  return EgressAdapter{.index = static_cast<int>(number),
                       .alias = alias->get<std::string>(),
                       .forwarding = forwarding->get<bool>(),
                       .forwarding6 = isTrue(json, "forwarding6"),
                       .weakHostSend = isTrue(json, "weak_host_send")};
}

std::string egressAdapterText(const EgressAdapter& adapter) {
  return "egress adapter \"" + adapter.alias + "\" (index " + std::to_string(adapter.index) +
         "): forwarding=" + onOff(adapter.forwarding) +
         " forwarding6=" + onOff(adapter.forwarding6) +
         " weak-host-send=" + onOff(adapter.weakHostSend);
}

// Names the adapter by index, so an alias with spaces needs no quoting. Only the IPv4 setting is
// changed.
std::string forwardingOffCommand(const EgressAdapter& adapter) {
  return "netsh interface ipv4 set interface " + std::to_string(adapter.index) +
         " forwarding=disabled";
}

}  // namespace vesk::core
