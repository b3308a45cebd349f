/*
 * Turns configuration text into a CoreConfig in stages: emptiness and nesting depth on the raw
 * text, JSON parsing, each outbound on its own, then the links between them. parseCoreConfig
 * drives this; checkMembers runs once the whole list is read, since a group may name an outbound
 * that comes later. The first failure ends the reading with a ConfigError. The JSON tree is kept
 * beside the typed list because the normalised text is written from it, so an outbound added to
 * one must be added to the other.
 */
#include "core_config.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "json_depth.h"

namespace vesk::standin_core {
namespace {

using nlohmann::ordered_json;

std::unexpected<ConfigError> invalid(std::string message) {
  return std::unexpected(ConfigError{ConfigErrorKind::invalid, std::move(message)});
}

bool needsServer(const std::string& type) {
  return type != "direct" && type != "block" && type != "dns";
}

bool isGroupType(const std::string& type) { return type == "selector" || type == "urltest"; }

// The exit location a proxy may carry, checked against IpInfo's field types.
std::expected<nlohmann::json, std::string> readIpinfo(const ordered_json& value) {
  if (!value.is_object()) return std::unexpected("\"ipinfo\" must be an object");
  static const std::set<std::string> texts = {"ip",   "country_code", "region",
                                              "city", "org",          "postal_code"};
  static const std::set<std::string> numbers = {"latitude", "longitude"};
  for (const auto& [key, item] : value.items()) {
    if (texts.contains(key)) {
      if (!item.is_string()) return std::unexpected("\"ipinfo." + key + "\" must be a text");
    } else if (numbers.contains(key)) {
      if (!item.is_number()) return std::unexpected("\"ipinfo." + key + "\" must be a number");
    } else if (key == "asn") {
      if (!item.is_number_integer()) return std::unexpected("\"ipinfo.asn\" must be an integer");
    } else {
      // An unknown key refuses the whole configuration; it is not skipped.
      return std::unexpected("\"ipinfo\" has an unknown key \"" + key + "\"");
    }
  }
  // ordered_json and json are different types, so the value goes through text to become the plain
  // json that the outbound stores.
  return nlohmann::json::parse(value.dump());
}

// Messages count from one, so index 0 is reported as "outbound 1"; once the tag is known they use
// the tag instead.
std::expected<ConfiguredOutbound, std::string> readOutbound(const ordered_json& item,
                                                            std::size_t index) {
  const std::string where = "outbound " + std::to_string(index + 1);
  if (!item.is_object()) return std::unexpected(where + " is not an object");
  ConfiguredOutbound outbound;
  const auto type = item.find("type");
  if (type == item.end() || !type->is_string() || type->get<std::string>().empty())
    return std::unexpected(where + " has no \"type\"");
  outbound.type = type->get<std::string>();
  const auto tag = item.find("tag");
  if (tag == item.end() || !tag->is_string() || tag->get<std::string>().empty())
    return std::unexpected(where + " has no \"tag\"");
  outbound.tag = tag->get<std::string>();
  const std::string named = "outbound \"" + outbound.tag + "\"";

  if (isGroupType(outbound.type)) {
    const auto members = item.find("outbounds");
    if (members == item.end() || !members->is_array() || members->empty())
      return std::unexpected(named + " is a group without \"outbounds\"");
    for (const auto& member : *members) {
      if (!member.is_string() || member.get<std::string>().empty())
        return std::unexpected(named + " has a member that is not a tag");
      outbound.members.push_back(member.get<std::string>());
    }
    // Checked for both group types. An empty text is refused too, because no member can be empty.
    if (const auto def = item.find("default"); def != item.end()) {
      if (!def->is_string()) return std::unexpected(named + " has a \"default\" that is not a tag");
      outbound.defaultMember = def->get<std::string>();
      if (std::ranges::find(outbound.members, outbound.defaultMember) == outbound.members.end())
        return std::unexpected(named + " has a \"default\" that is not one of its members");
    }
    // Groups end here, so a "server" or "ipinfo" key on a group is neither checked nor stored.
    return outbound;
  }

  const auto server = item.find("server");
  const auto port = item.find("server_port");
  // Either key alone makes both required, even for types that need no server: a "direct" outbound
  // with just a "server_port" is refused, one with neither passes.
  const bool hasServer = server != item.end() || port != item.end();
  if (hasServer || needsServer(outbound.type)) {
    if (server == item.end() || !server->is_string() || server->get<std::string>().empty())
      return std::unexpected(named + " has no \"server\"");
    // The range is tested on the wide integer before the cast to 16 bits, where 65537 would turn
    // into 1.
    if (port == item.end() || !port->is_number_integer() || port->get<long long>() < 1 ||
        port->get<long long>() > 65535)
      return std::unexpected(named + " has no \"server_port\" from 1 to 65535");
    outbound.server = server->get<std::string>();
    outbound.serverPort = static_cast<std::uint16_t>(port->get<long long>());
  }
  if (const auto ipinfo = item.find("ipinfo"); ipinfo != item.end()) {
    auto read = readIpinfo(*ipinfo);
    if (!read) return std::unexpected(named + ": " + read.error());
    outbound.ipinfo = std::move(*read);
  }
  return outbound;
}

// Every member must name another outbound, and groups must not contain themselves. The walk keeps
// its own stack, so a long chain of groups cannot exhaust the thread's, and visits each outbound
// once.
std::expected<void, std::string> checkMembers(const std::vector<ConfiguredOutbound>& outbounds) {
  // The keys are views into the tags of `outbounds`, which must not change while the map is in
  // use. Tags are unique by now, as the caller has refused duplicates; emplace would otherwise
  // keep the first one.
  std::unordered_map<std::string_view, std::size_t> byTag;
  for (std::size_t i = 0; i < outbounds.size(); ++i) byTag.emplace(outbounds[i].tag, i);
  std::vector<std::vector<std::size_t>> members(outbounds.size());
  for (std::size_t i = 0; i < outbounds.size(); ++i) {
    for (const auto& member : outbounds[i].members) {
      const auto found = byTag.find(member);
      if (found == byTag.end())
        return std::unexpected("group \"" + outbounds[i].tag + "\" names an unknown outbound \"" +
                               member + "\"");
      members[i].push_back(found->second);
    }
  }
  // onPath marks the outbounds between the root and the current step, so meeting one again means a
  // cycle. Meeting a done one is fine: two groups may share a member.
  enum class Mark : unsigned char { unseen, onPath, done };
  std::vector<Mark> marks(outbounds.size(), Mark::unseen);
  struct Step {
    std::size_t outbound;
    std::size_t next;  // the next member to visit
  };
  std::vector<Step> path;
  for (std::size_t root = 0; root < outbounds.size(); ++root) {
    if (marks[root] != Mark::unseen) continue;
    path.push_back({root, 0});
    marks[root] = Mark::onPath;
    while (!path.empty()) {
      // This reference is invalid after the push_back below, which may move the path's storage, so
      // `next` is advanced before that and `step` is not used afterwards.
      Step& step = path.back();
      if (step.next == members[step.outbound].size()) {
        marks[step.outbound] = Mark::done;
        path.pop_back();
        continue;
      }
      const std::size_t member = members[step.outbound][step.next++];
      // For A with member B and B with member A: A is put on the path, then B, and B's member A is
      // still onPath, so the walk stops with an error.
      if (marks[member] == Mark::onPath)
        return std::unexpected("group \"" + outbounds[root].tag + "\" contains itself");
      if (marks[member] == Mark::unseen) {
        marks[member] = Mark::onPath;
        path.push_back({member, 0});
      }
    }
  }
  return {};
}

}  // namespace

// Text of nothing but whitespace gets its own error kind, apart from broken JSON, and the engine
// answers it with a different message type.
std::expected<CoreConfig, ConfigError> parseCoreConfig(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return std::unexpected(ConfigError{ConfigErrorKind::empty, "configuration is empty"});
  // Measured on the raw text before a tree is built, since later work on the tree, such as dump(),
  // recurses once per level.
  if (!withinJsonDepth(text))
    return std::unexpected(ConfigError{
        ConfigErrorKind::notJson,
        "configuration is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep"});
  // With exceptions turned off, a syntax error gives a discarded value, tested next.
  ordered_json root = ordered_json::parse(text, nullptr, false);
  if (root.is_discarded())
    return std::unexpected(
        ConfigError{ConfigErrorKind::notJson, "configuration is not valid JSON"});
  if (!root.is_object())
    return std::unexpected(
        ConfigError{ConfigErrorKind::notJson, "configuration is not a JSON object"});
  const auto list = root.find("outbounds");
  if (list == root.end() || !list->is_array() || list->empty())
    return invalid("configuration has no outbounds");

  CoreConfig config;
  std::set<std::string> tags;
  for (std::size_t i = 0; i < list->size(); ++i) {
    auto outbound = readOutbound((*list)[i], i);
    if (!outbound) return invalid(outbound.error());
    // checkMembers looks outbounds up by tag, so each tag must stand for one outbound.
    if (!tags.insert(outbound->tag).second)
      return invalid("outbound tag \"" + outbound->tag + "\" is used twice");
    config.outbounds.push_back(std::move(*outbound));
  }
  if (auto checked = checkMembers(config.outbounds); !checked) return invalid(checked.error());

  for (std::size_t i = 0; i < config.outbounds.size(); ++i) {
    if (config.outbounds[i].isGroup()) config.groups.push_back(i);
  }
  if (config.groups.empty()) {
    // The added group takes proxies with a server and "direct" ones; "block" and "dns" entries
    // without a server stay out. From direct "d", proxy "p" and block "b" it gets members "d" and
    // "p". These tags come from the list itself, so checkMembers need not run again.
    ConfiguredOutbound group{.tag = std::string(kDefaultGroupTag), .type = "selector"};
    for (const auto& outbound : config.outbounds) {
      if (outbound.hasServer() || outbound.type == "direct") group.members.push_back(outbound.tag);
    }
    if (group.members.empty()) return invalid("configuration has no proxy outbounds");
    // Reached just when there is no group, so the clash is with a non-group outbound; a
    // configuration's own group may be called "select".
    if (tags.contains(group.tag))
      return invalid("configuration has no group but uses the tag \"select\" for a proxy");
    // The group goes to the front of both the JSON array and the typed list, keeping their indices
    // equal. No group index needs shifting, as `groups` is still empty. The entry is built before
    // `group` is moved from.
    ordered_json entry = {{"type", group.type}, {"tag", group.tag}, {"outbounds", group.members}};
    list->insert(list->begin(), std::move(entry));
    config.outbounds.insert(config.outbounds.begin(), std::move(group));
    config.groups.push_back(0);
  }
  // Written from the whole tree, so keys that are not read here are kept, in their original order.
  config.normalised = root.dump(2);
  return config;
}

}  // namespace vesk::standin_core
