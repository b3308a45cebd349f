#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "ncore.pb.h"
#include "records/record.h"

namespace vesk::core {

// One outbound of the saved group.
struct ProxySnapshotItem {
  std::string tag;
  std::string displayTag;
  std::string type;
  bool isGroup = false;
  std::string selectedDisplay;
  std::string countryCode;
  std::string city;
  std::string region;
  std::string org;

  bool operator==(const ProxySnapshotItem&) const = default;
  static constexpr std::string_view kRecordName = "ProxySnapshotItem";
  static constexpr auto kFields =
      std::tuple{foundation::field("tag", &ProxySnapshotItem::tag),
                 foundation::field("displayTag", &ProxySnapshotItem::displayTag),
                 foundation::field("type", &ProxySnapshotItem::type),
                 foundation::field("isGroup", &ProxySnapshotItem::isGroup),
                 foundation::field("selectedDisplay", &ProxySnapshotItem::selectedDisplay),
                 foundation::field("countryCode", &ProxySnapshotItem::countryCode),
                 foundation::field("city", &ProxySnapshotItem::city),
                 foundation::field("region", &ProxySnapshotItem::region),
                 foundation::field("org", &ProxySnapshotItem::org)};
};

// The live group as last saved, so the locations can be listed while the tunnel is down.
struct ProxyGroupSnapshot {
  std::string groupTag;
  std::string selectedTag;
  std::vector<ProxySnapshotItem> items;

  bool operator==(const ProxyGroupSnapshot&) const = default;
  static constexpr std::string_view kRecordName = "ProxyGroupSnapshot";
  static constexpr auto kFields =
      std::tuple{foundation::field("groupTag", &ProxyGroupSnapshot::groupTag),
                 foundation::field("selectedTag", &ProxyGroupSnapshot::selectedTag),
                 foundation::field("items", &ProxyGroupSnapshot::items)};
};

// The preference that keeps the snapshot.
inline constexpr char kProxyGroupSnapshotKey[] = "proxy_group_snapshot";

// The stored form: compact JSON, keys g, s, i and per item t, d, y, g, sd, c, ci, r, o, in that
// order, every key always written.
std::string proxyGroupSnapshotToJson(const ProxyGroupSnapshot& snapshot);
nlohmann::ordered_json proxySnapshotItemToJson(const ProxySnapshotItem& item);
// None without a non-empty "t"; missing keys take their defaults. Throws for something that is
// not an object and for a value of the wrong type.
std::optional<ProxySnapshotItem> proxySnapshotItemFromJson(const nlohmann::json& object);
// None for no text, for any decoding or type error, and when no item is left.
std::optional<ProxyGroupSnapshot> readProxyGroupSnapshot(const std::optional<std::string>& text);

ProxySnapshotItem snapshotItemFromOutbound(const ncore::OutboundInfo& outbound);
// The group of a live group's outbounds, in the core's order.
ProxyGroupSnapshot snapshotOfGroup(const ncore::OutboundGroup& group);
// The saved group as a core group; latencies, selection flags and traffic stay unset.
ncore::OutboundGroup snapshotToGroup(const ProxyGroupSnapshot& snapshot);

}  // namespace vesk::core
