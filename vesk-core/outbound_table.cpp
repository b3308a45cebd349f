#include "outbound_table.h"

#include <algorithm>
#include <set>

#include <arpa/inet.h>

namespace vesk::standin_core {
namespace {

void setTime(google::protobuf::Timestamp& out, std::chrono::system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  out.set_seconds(seconds.count());
  out.set_nanos(static_cast<int>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()));
}

bool isIpLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

void fillIpinfo(ncore::IpInfo& out, const ConfiguredOutbound& outbound) {
  const auto& in = outbound.ipinfo;
  auto text = [&](const char* key) {
    const auto found = in.is_object() ? in.find(key) : in.end();
    return in.is_object() && found != in.end() ? found->get<std::string>() : std::string();
  };
  out.set_ip(text("ip"));
  out.set_country_code(text("country_code"));
  out.set_region(text("region"));
  out.set_city(text("city"));
  out.set_org(text("org"));
  out.set_postal_code(text("postal_code"));
  if (in.is_object()) {
    if (in.contains("asn")) out.set_asn(in["asn"].get<int>());
    if (in.contains("latitude")) out.set_latitude(in["latitude"].get<double>());
    if (in.contains("longitude")) out.set_longitude(in["longitude"].get<double>());
  }
  if (out.ip().empty() && isIpLiteral(outbound.server)) out.set_ip(outbound.server);
  if (out.country_code().empty()) out.set_country_code(countryCodeOfFlag(outbound.tag));
}

bool measuredDelay(int delay) { return delay > 0 && delay < 65000; }

}  // namespace

std::string displayTag(const std::string& tag) {
  std::string text = tag.substr(0, tag.find("§"));
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  return text.empty() ? tag : text;
}

std::string countryCodeOfFlag(const std::string& text) {
  // U+1F1E6..U+1F1FF are F0 9F 87 A6..BF in UTF-8.
  auto indicator = [&](std::size_t at) -> int {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data()) + at;
    if (b[0] != 0xF0 || b[1] != 0x9F || b[2] != 0x87 || b[3] < 0xA6 || b[3] > 0xBF) return -1;
    return b[3] - 0xA6;
  };
  if (text.size() < 8) return {};
  const int first = indicator(text.size() - 8);
  const int second = indicator(text.size() - 4);
  if (first < 0 || second < 0) return {};
  return {static_cast<char>('A' + first), static_cast<char>('A' + second)};
}

OutboundTable::OutboundTable(CoreConfig config) {
  for (auto& outbound : config.outbounds) {
    Entry entry{.outbound = std::move(outbound)};
    if (entry.outbound.isGroup()) {
      entry.selected = entry.outbound.defaultMember.empty() ? entry.outbound.members.front()
                                                            : entry.outbound.defaultMember;
    }
    byTag_[entry.outbound.tag] = entries_.size();
    entries_.push_back(std::move(entry));
  }
  groups_ = std::move(config.groups);
}

const OutboundTable::Entry* OutboundTable::findGroup(const std::string& groupTag) const {
  if (groupTag.empty()) return &entries_[groups_.front()];
  const auto found = byTag_.find(groupTag);
  if (found == byTag_.end() || !entries_[found->second].outbound.isGroup()) return nullptr;
  return &entries_[found->second];
}

const OutboundTable::Entry& OutboundTable::leafOf(const std::string& tag) const {
  const Entry* current = &entry(tag);
  while (current->outbound.isGroup()) current = &entry(current->selected);
  return *current;
}

ncore::OutboundInfo OutboundTable::info(const Entry& e, const std::string& parentSelected) const {
  const Entry& leaf = leafOf(e.outbound.tag);
  ncore::OutboundInfo out;
  out.set_tag(e.outbound.tag);
  out.set_type(e.outbound.type);
  out.set_tagdisplay(displayTag(e.outbound.tag));
  out.set_isselected(e.outbound.tag == parentSelected);
  out.set_isvisible(e.outbound.tag.find("§hide§") == std::string::npos);
  if (e.outbound.isGroup()) {
    out.set_isgroup(true);
    out.set_groupselectedtag(e.selected);
    out.set_groupselectedtagdisplay(displayTag(e.selected));
  } else if (e.outbound.hasServer()) {
    out.set_host(e.outbound.server);
    out.set_port(e.outbound.serverPort);
  }
  out.set_urltestdelay(leaf.delay);
  if (leaf.testedAt) setTime(*out.mutable_urltesttime(), *leaf.testedAt);
  ncore::IpInfo ipinfo;
  fillIpinfo(ipinfo, leaf.outbound);
  if (ipinfo.ByteSizeLong() > 0) *out.mutable_ipinfo() = std::move(ipinfo);
  out.set_upload(leaf.upload);
  out.set_download(leaf.download);
  return out;
}

ncore::OutboundGroup OutboundTable::group(const Entry& e) const {
  ncore::OutboundGroup out;
  out.set_tag(e.outbound.tag);
  out.set_type(e.outbound.type);
  out.set_selected(e.selected);
  out.set_selectable(e.outbound.type == "selector");
  for (const auto& member : e.outbound.members) *out.add_items() = info(entry(member), e.selected);
  return out;
}

ncore::OutboundGroupList OutboundTable::groups() const {
  ncore::OutboundGroupList list;
  for (std::size_t index : groups_) *list.add_items() = group(entries_[index]);
  return list;
}

ncore::OutboundGroupList OutboundTable::mainGroups() const {
  const Entry& live = entries_[groups_.front()];
  const Entry* inner = &live;
  while (entry(inner->selected).outbound.isGroup()) inner = &entry(inner->selected);
  ncore::OutboundGroupList list;
  ncore::OutboundGroup& out = *list.add_items();
  out.set_tag(live.outbound.tag);
  out.set_type(live.outbound.type);
  out.set_selected(live.selected);
  out.set_selectable(live.outbound.type == "selector");
  auto& item = *out.add_items() = info(*inner, inner->outbound.tag);
  item.set_isselected(true);
  return list;
}

void OutboundTable::collectTargets(const Entry& e, std::vector<LatencyTarget>& out) const {
  if (e.outbound.isGroup()) {
    for (const auto& member : e.outbound.members) collectTargets(entry(member), out);
  } else if (e.outbound.hasServer() &&
             std::ranges::none_of(out, [&](const auto& t) { return t.tag == e.outbound.tag; })) {
    out.push_back(LatencyTarget{e.outbound.tag, e.outbound.server, e.outbound.serverPort});
  }
}

std::expected<std::vector<LatencyTarget>, std::string> OutboundTable::testTargets(
    const std::string& groupTag) const {
  const Entry* found = findGroup(groupTag);
  if (found == nullptr) return std::unexpected("no outbound group [" + groupTag + "]");
  std::vector<LatencyTarget> out;
  collectTargets(*found, out);
  return out;
}

std::vector<LatencyTarget> OutboundTable::allTargets() const {
  std::vector<LatencyTarget> out;
  for (const auto& e : entries_) {
    if (!e.outbound.isGroup()) collectTargets(e, out);
  }
  return out;
}

void OutboundTable::recordLatency(const LatencyResult& result) {
  const auto found = byTag_.find(result.tag);
  if (found == byTag_.end()) return;
  Entry& e = entries_[found->second];
  e.delay = result.delayMs;
  e.testedAt = result.at;
  pickFastest();
}

void OutboundTable::pickFastest() {
  // Inner groups first, so an outer urltest group compares settled members; repeat to a fixpoint
  // since groups may be listed in any order.
  for (std::size_t round = 0; round < groups_.size(); ++round) {
    bool changed = false;
    for (std::size_t index : groups_) {
      Entry& g = entries_[index];
      if (g.outbound.type != "urltest") continue;
      const std::string* best = nullptr;
      int bestDelay = 0;
      for (const auto& member : g.outbound.members) {
        const int delay = leafOf(member).delay;
        if (measuredDelay(delay) && (best == nullptr || delay < bestDelay)) {
          best = &member;
          bestDelay = delay;
        }
      }
      if (best != nullptr && g.selected != *best) {
        g.selected = *best;
        changed = true;
      }
    }
    if (!changed) break;
  }
}

std::expected<void, std::string> OutboundTable::select(const std::string& groupTag,
                                                       const std::string& outboundTag) {
  const Entry* found = findGroup(groupTag);
  if (found == nullptr) return std::unexpected("no outbound group [" + groupTag + "]");
  if (found->outbound.type != "selector")
    return std::unexpected("group [" + found->outbound.tag + "] is not selectable");
  if (std::ranges::find(found->outbound.members, outboundTag) == found->outbound.members.end())
    return std::unexpected("[" + outboundTag + "] is not in group [" + found->outbound.tag + "]");
  entry(found->outbound.tag).selected = outboundTag;
  return {};
}

std::string OutboundTable::inUse() const {
  return leafOf(entries_[groups_.front()].outbound.tag).outbound.tag;
}

void OutboundTable::addTraffic(std::int64_t upload, std::int64_t download) {
  if (upload == 0 && download == 0) return;
  Entry& leaf = entry(inUse());
  leaf.upload += upload;
  leaf.download += download;
}

}  // namespace vesk::standin_core
