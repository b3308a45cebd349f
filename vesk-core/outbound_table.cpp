/*
 * Keeps the state of a running proxy configuration and renders it as protobuf messages. Outbounds
 * sit in one vector and refer to each other by index, so a group's members, its selection and its
 * leaf (the proxy its selections end at) are plain positions, valid because the vector does not
 * grow after construction. A change of delay or selection must be followed by settle(), which
 * recomputes the leaves that info(), inUse() and addTraffic() read without walking the groups. A
 * group is shown with the delay, test time, location and traffic of its leaf, not its own.
 */
#include "outbound_table.h"

#include <algorithm>

#include <arpa/inet.h>

namespace vesk::standin_core {
namespace {

// Splits the time into whole seconds and the nanoseconds left over: 1.5 s after the epoch becomes
// seconds 1 and nanos 500000000.
void setTime(google::protobuf::Timestamp& out, std::chrono::system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  out.set_seconds(seconds.count());
  out.set_nanos(static_cast<int>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()));
}

// The buffer has the 16 bytes an IPv6 address needs, the larger of the two forms. Its content is
// ignored; only the verdict of inet_pton counts.
bool isIpLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

void fillIpinfo(ncore::IpInfo& out, const ConfiguredOutbound& outbound) {
  const auto& in = outbound.ipinfo;
  // Gives "" both for a missing key and for an ipinfo that is no object, so the fallbacks below
  // need to test only for emptiness.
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
  // These run last so that they fill only what the report left empty. A server given as a host
  // name leaves the ip empty, since nothing is resolved here.
  if (out.ip().empty() && isIpLiteral(outbound.server)) out.set_ip(outbound.server);
  if (out.country_code().empty()) out.set_country_code(countryCodeOfFlag(outbound.tag));
}

// Shuts out 0, the delay of an entry not tested yet, and kFailedDelay (65535), so neither can win
// in settle().
bool measuredDelay(int delay) { return delay > 0 && delay < 65000; }

}  // namespace

// Without a "§" find gives npos and the whole tag is kept. "DE 1 § x" becomes "DE 1", while
// "§hide§" has nothing before the mark and comes back unchanged.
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
    // Reads four bytes without a bounds check, so the length test below must come before the first
    // call.
    const auto* b = reinterpret_cast<const unsigned char*>(text.data()) + at;
    if (b[0] != 0xF0 || b[1] != 0x9F || b[2] != 0x87 || b[3] < 0xA6 || b[3] > 0xBF) return -1;
    return b[3] - 0xA6;
  };
  // A flag is two indicators of four bytes each; a shorter text would also make the offsets below
  // wrap around.
  if (text.size() < 8) return {};
  const int first = indicator(text.size() - 8);
  const int second = indicator(text.size() - 4);
  if (first < 0 || second < 0) return {};
  // Last bytes A9 and AA give 3 and 4, hence "DE".
  return {static_cast<char>('A' + first), static_cast<char>('A' + second)};
}

OutboundTable::OutboundTable(CoreConfig config) {
  entries_.reserve(config.outbounds.size());
  for (auto& outbound : config.outbounds) {
    const std::size_t index = entries_.size();
    // The tag is copied into the index here, before the outbound is moved into its entry on the
    // next line.
    byTag_.emplace(outbound.tag, index);
    // Its own index is the final leaf for a proxy; for a group it is a placeholder until settle()
    // runs.
    Entry entry{.outbound = std::move(outbound), .leaf = index};
    if (!entry.outbound.isGroup()) fillIpinfo(entry.ipinfo, entry.outbound);
    entries_.push_back(std::move(entry));
  }
  // A second pass, because a group may name a member that is configured after it. The
  // configuration must be consistent by now: at() throws on an unknown tag, and front() needs a
  // group to have members.
  for (auto& e : entries_) {
    for (const auto& member : e.outbound.members) e.members.push_back(byTag_.at(member));
    if (!e.outbound.isGroup()) continue;
    const std::string& first =
        e.outbound.defaultMember.empty() ? e.outbound.members.front() : e.outbound.defaultMember;
    e.selected = byTag_.at(first);
  }
  groups_ = std::move(config.groups);

  // Members before the groups that hold them: a walk that finishes each group after its members.
  // The configuration has no loops, so marking a group when first reached is enough.
  std::vector<bool> reached(entries_.size(), false);
  std::vector<std::pair<std::size_t, std::size_t>> path;  // group, next member to visit
  // If A holds B and B holds only proxies, the path grows to A, B; B is finished first and
  // innerFirst_ becomes B, A. A group already reached through another one is not walked again.
  for (std::size_t root : groups_) {
    if (reached[root]) continue;
    reached[root] = true;
    path.emplace_back(root, 0);
    while (!path.empty()) {
      auto& [at, next] = path.back();
      if (next == entries_[at].members.size()) {
        innerFirst_.push_back(at);
        path.pop_back();
        continue;
      }
      // The position is advanced before the push below, since emplace_back may move the storage
      // that `at` and `next` refer to.
      const std::size_t member = entries_[at].members[next++];
      if (entries_[member].outbound.isGroup() && !reached[member]) {
        reached[member] = true;
        path.emplace_back(member, 0);
      }
    }
  }
  settle();
}

// An empty tag means the live group, which needs groups_ to be non-empty. The result is null for
// an unknown tag and also for the tag of a proxy; otherwise it points into entries_.
const OutboundTable::Entry* OutboundTable::findGroup(const std::string& groupTag) const {
  if (groupTag.empty()) return &entries_[groups_.front()];
  const auto found = byTag_.find(groupTag);
  if (found == byTag_.end() || !entries_[found->second].outbound.isGroup()) return nullptr;
  return &entries_[found->second];
}

// `parentSelected` is the index selected by the group that lists this entry. The comparison is by
// address, so `e` must be an element of entries_, not a copy.
ncore::OutboundInfo OutboundTable::info(const Entry& e, std::size_t parentSelected) const {
  const Entry& leaf = entries_[e.leaf];
  ncore::OutboundInfo out;
  out.set_tag(e.outbound.tag);
  out.set_type(e.outbound.type);
  out.set_tagdisplay(displayTag(e.outbound.tag));
  out.set_isselected(&e == &entries_[parentSelected]);
  out.set_isvisible(e.outbound.tag.find("§hide§") == std::string::npos);
  if (e.outbound.isGroup()) {
    const std::string& selected = entries_[e.selected].outbound.tag;
    out.set_isgroup(true);
    out.set_groupselectedtag(selected);
    out.set_groupselectedtagdisplay(displayTag(selected));
  } else if (e.outbound.hasServer()) {
    out.set_host(e.outbound.server);
    out.set_port(e.outbound.serverPort);
  }
  out.set_urltestdelay(leaf.delay);
  if (leaf.testedAt) setTime(*out.mutable_urltesttime(), *leaf.testedAt);
  // A message with no field set has size 0; the field is then left absent instead of being sent
  // empty.
  if (leaf.ipinfo.ByteSizeLong() > 0) *out.mutable_ipinfo() = leaf.ipinfo;
  out.set_upload(leaf.upload);
  out.set_download(leaf.download);
  return out;
}

ncore::OutboundGroup OutboundTable::group(const Entry& e) const {
  ncore::OutboundGroup out;
  out.set_tag(e.outbound.tag);
  out.set_type(e.outbound.type);
  out.set_selected(entries_[e.selected].outbound.tag);
  out.set_selectable(e.outbound.type == "selector");
  out.mutable_items()->Reserve(static_cast<int>(e.members.size()));
  for (std::size_t member : e.members) *out.add_items() = info(entries_[member], e.selected);
  return out;
}

ncore::OutboundGroupList OutboundTable::groups() const {
  ncore::OutboundGroupList list;
  for (std::size_t index : groups_) *list.add_items() = group(entries_[index]);
  return list;
}

ncore::OutboundGroupList OutboundTable::mainGroups() const {
  // Follows selections down to the last group before a proxy. If live group L selects group U and
  // U selects proxy p, the walk stops at U: the list says L selected U, and its one item is U with
  // p as the selected tag. It ends because groups do not form loops.
  const Entry& live = entries_[groups_.front()];
  const Entry* inner = &live;
  while (entries_[inner->selected].outbound.isGroup()) inner = &entries_[inner->selected];
  ncore::OutboundGroupList list;
  ncore::OutboundGroup& out = *list.add_items();
  out.set_tag(live.outbound.tag);
  out.set_type(live.outbound.type);
  out.set_selected(entries_[live.selected].outbound.tag);
  out.set_selectable(live.outbound.type == "selector");
  auto& item = *out.add_items() = info(*inner, static_cast<std::size_t>(inner - entries_.data()));
  item.set_isselected(true);
  return list;
}

std::expected<std::vector<LatencyTarget>, std::string> OutboundTable::testTargets(
    const std::string& groupTag) const {
  const Entry* found = findGroup(groupTag);
  if (found == nullptr) return std::unexpected("no outbound group [" + groupTag + "]");
  // Members in their order, depth first, each outbound once.
  std::vector<LatencyTarget> out;
  std::vector<bool> reached(entries_.size(), false);
  std::vector<std::pair<std::size_t, std::size_t>> path;  // group, next member to visit
  const auto start = static_cast<std::size_t>(found - entries_.data());
  reached[start] = true;
  path.emplace_back(start, 0);
  while (!path.empty()) {
    auto& [at, next] = path.back();
    if (next == entries_[at].members.size()) {
      path.pop_back();
      continue;
    }
    const std::size_t member = entries_[at].members[next++];
    // An outbound held by two groups is taken at the first place it is met, which also keeps a
    // shared group from being walked twice.
    if (reached[member]) continue;
    reached[member] = true;
    const Entry& e = entries_[member];
    if (e.outbound.isGroup()) {
      path.emplace_back(member, 0);
    } else if (e.outbound.hasServer()) {
      out.push_back(LatencyTarget{e.outbound.tag, e.outbound.server, e.outbound.serverPort});
    }
  }
  return out;
}

// Needs no walk, as entries_ holds each outbound once; proxies that belong to no group are
// included too.
std::vector<LatencyTarget> OutboundTable::allTargets() const {
  std::vector<LatencyTarget> out;
  for (const auto& e : entries_) {
    if (!e.outbound.isGroup() && e.outbound.hasServer())
      out.push_back(LatencyTarget{e.outbound.tag, e.outbound.server, e.outbound.serverPort});
  }
  return out;
}

void OutboundTable::recordLatencies(std::span<const LatencyResult> results) {
  for (const auto& result : results) {
    const auto found = byTag_.find(result.tag);
    // A result whose tag is not in this table is skipped without an error.
    if (found == byTag_.end()) continue;
    Entry& e = entries_[found->second];
    e.delay = result.delayMs;
    e.testedAt = result.at;
  }
  // Runs once after the whole batch, so that urltest groups compare the new delays together rather
  // than switching on half of them.
  settle();
}

// Relies on the order of innerFirst_: when a group is handled, the leaves of its inner groups are
// already up to date, so one pass is enough.
void OutboundTable::settle() {
  for (std::size_t index : innerFirst_) {
    Entry& g = entries_[index];
    if (g.outbound.type == "urltest") {
      // The current pick stays on a tie, so equal results do not make the group flap.
      const int current = entries_[entries_[g.selected].leaf].delay;
      std::optional<std::size_t> best;
      int bestDelay = 0;
      for (std::size_t member : g.members) {
        const int delay = entries_[entries_[member].leaf].delay;
        // The strict comparison keeps the earlier of two equal members. With delays 120, 80, 80
        // and the third one selected, `best` is the second, but the current pick ties at 80 and
        // stays.
        if (measuredDelay(delay) && (!best || delay < bestDelay)) {
          best = member;
          bestDelay = delay;
        }
      }
      // When no member has a measured delay, `best` is empty and the selection is left as it was.
      if (best && !(measuredDelay(current) && current == bestDelay)) g.selected = *best;
    }
    // Done for selectors as well: their selection is fixed, but an inner group they point to may
    // have just switched.
    g.leaf = entries_[g.selected].leaf;
  }
}

std::expected<void, std::string> OutboundTable::select(const std::string& groupTag,
                                                       const std::string& outboundTag) {
  const Entry* found = findGroup(groupTag);
  if (found == nullptr) return std::unexpected("no outbound group [" + groupTag + "]");
  if (found->outbound.type != "selector")
    return std::unexpected("group [" + found->outbound.tag + "] is not selectable");
  const auto member = std::ranges::find_if(
      found->members, [&](std::size_t m) { return entries_[m].outbound.tag == outboundTag; });
  if (member == found->members.end())
    return std::unexpected("[" + outboundTag + "] is not in group [" + found->outbound.tag + "]");
  // findGroup() returns a pointer to const, so the entry is reached again by index to change it.
  entries_[static_cast<std::size_t>(found - entries_.data())].selected = *member;
  // The leaves of outer groups depend on this choice, and a urltest group that holds this selector
  // may now prefer another member.
  settle();
  return {};
}

std::string OutboundTable::inUse() const {
  return entries_[entries_[groups_.front()].leaf].outbound.tag;
}

// The amounts are added, so they must be increments, not totals. They go to the proxy in use at
// the time of the call; after a switch, the old proxy keeps what it had.
void OutboundTable::addTraffic(std::int64_t upload, std::int64_t download) {
  if (upload == 0 && download == 0) return;
  Entry& leaf = entries_[entries_[groups_.front()].leaf];
  leaf.upload += upload;
  leaf.download += download;
}

}  // namespace vesk::standin_core
