/*
 * Converts an outbound group between three forms: the core's message, a plain snapshot and compact
 * JSON text. Saving goes through snapshotOfGroup and proxyGroupSnapshotToJson, loading through
 * readProxyGroupSnapshot and snapshotToGroup. The reader accepts missing keys but gives up the
 * whole snapshot on a wrong type, so callers get either a group with at least one item or none.
 */
#include "core/outbounds/proxy_group_snapshot.h"

#include <stdexcept>

#include "core/outbounds/outbound_country.h"
#include "json/bounded_json.h"

namespace vesk::core {

namespace {

// A text value, or `fallback` when the key is missing; throws for any other type.
std::string textAt(const nlohmann::json& object, const char* key, const std::string& fallback) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  // A key that is present with null counts as a wrong type and throws; the fallback is for a
  // missing key alone.
  return found->get<std::string>();
}

}  // namespace

nlohmann::ordered_json proxySnapshotItemToJson(const ProxySnapshotItem& item) {
  // The ordered JSON type keeps insertion order, so these assignments fix the order of the keys in
  // the stored text. A key changed here must change in proxySnapshotItemFromJson too, or saved
  // values are lost on reading.
  nlohmann::ordered_json object;
  object["t"] = item.tag;
  object["d"] = item.displayTag;
  object["y"] = item.type;
  object["g"] = item.isGroup;
  object["sd"] = item.selectedDisplay;
  object["c"] = item.countryCode;
  object["ci"] = item.city;
  object["r"] = item.region;
  object["o"] = item.org;
  return object;
}

std::string proxyGroupSnapshotToJson(const ProxyGroupSnapshot& snapshot) {
  nlohmann::ordered_json object;
  // "g" is the group's tag at this level, but the isGroup flag inside an item.
  object["g"] = snapshot.groupTag;
  object["s"] = snapshot.selectedTag;
  auto items = nlohmann::ordered_json::array();
  for (const auto& item : snapshot.items) items.push_back(proxySnapshotItemToJson(item));
  object["i"] = std::move(items);
  // dump throws when a string is not valid UTF-8, and this function passes that on to its caller.
  return object.dump();
}

std::optional<ProxySnapshotItem> proxySnapshotItemFromJson(const nlohmann::json& object) {
  if (!object.is_object()) throw std::invalid_argument("a snapshot item is not an object");
  const std::string tag = textAt(object, "t", "");
  // An item without a tag is skipped by the reader, not treated as an error, so its neighbours
  // survive.
  if (tag.empty()) return std::nullopt;
  ProxySnapshotItem item;
  item.tag = tag;
  // A missing display tag falls back to the tag: {"t":"a"} reads as tag "a", display tag "a". A
  // "d" that is present but empty stays empty.
  item.displayTag = textAt(object, "d", tag);
  item.type = textAt(object, "y", "");
  if (const auto group = object.find("g"); group != object.end()) item.isGroup = group->get<bool>();
  item.selectedDisplay = textAt(object, "sd", "");
  item.countryCode = textAt(object, "c", "");
  item.city = textAt(object, "ci", "");
  item.region = textAt(object, "r", "");
  item.org = textAt(object, "o", "");
  return item;
}

std::optional<ProxyGroupSnapshot> readProxyGroupSnapshot(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  try {
    // Everything that can throw while decoding sits inside this try, including the items, so one
    // item of the wrong type discards the snapshot even when the others are fine.
    const auto object = foundation::parseJsonOrThrow(*text);
    if (!object.is_object()) return std::nullopt;
    ProxyGroupSnapshot snapshot;
    snapshot.groupTag = textAt(object, "g", "");
    snapshot.selectedTag = textAt(object, "s", "");
    if (const auto items = object.find("i"); items != object.end()) {
      if (!items->is_array()) return std::nullopt;
      for (const auto& element : *items)
        if (auto item = proxySnapshotItemFromJson(element)) snapshot.items.push_back(*item);
    }
    // A missing "i", an empty list and a list of untagged items all end here as no snapshot.
    if (snapshot.items.empty()) return std::nullopt;
    return snapshot;
  } catch (const std::exception&) {
    // Not JSON, or a value of the wrong type somewhere: the whole snapshot is unreadable.
    return std::nullopt;
  }
}

// The country code is worked out now and stored, because the selected member's full tag, which it
// may come from, is not part of the snapshot.
ProxySnapshotItem snapshotItemFromOutbound(const ncore::OutboundInfo& outbound) {
  return ProxySnapshotItem{.tag = outbound.tag(),
                           .displayTag = outbound.tagdisplay(),
                           .type = outbound.type(),
                           .isGroup = isGroupOutbound(outbound),
                           .selectedDisplay = outbound.groupselectedtagdisplay(),
                           .countryCode = outboundCountryCode(outbound),
                           .city = outbound.ipinfo().city(),
                           .region = outbound.ipinfo().region(),
                           .org = outbound.ipinfo().org()};
}

// A group without outbounds gives a snapshot without items, which can be written but reads back as
// none.
ProxyGroupSnapshot snapshotOfGroup(const ncore::OutboundGroup& group) {
  ProxyGroupSnapshot snapshot{
      .groupTag = group.tag(), .selectedTag = group.selected(), .items = {}};
  snapshot.items.reserve(static_cast<std::size_t>(group.items_size()));
  for (const auto& outbound : group.items())
    snapshot.items.push_back(snapshotItemFromOutbound(outbound));
  return snapshot;
}

ncore::OutboundGroup snapshotToGroup(const ProxyGroupSnapshot& snapshot) {
  ncore::OutboundGroup group;
  group.set_tag(snapshot.groupTag);
  group.set_selected(snapshot.selectedTag);
  for (const auto& item : snapshot.items) {
    auto* outbound = group.add_items();
    outbound->set_tag(item.tag);
    outbound->set_type(item.type);
    outbound->set_isgroup(item.isGroup);
    outbound->set_tagdisplay(item.displayTag);
    outbound->set_groupselectedtagdisplay(item.selectedDisplay);
    // The stored country code goes where outboundCountryCode looks last. A restored group has no
    // selected tag, so its country comes from a flag in the display tag or else from this value.
    auto* info = outbound->mutable_ipinfo();
    info->set_country_code(item.countryCode);
    info->set_region(item.region);
    info->set_city(item.city);
    info->set_org(item.org);
  }
  return group;
}

}  // namespace vesk::core
