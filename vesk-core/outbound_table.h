#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core_config.h"
#include "latency_tester.h"
#include "ncore.pb.h"

namespace vesk::standin_core {

// The outbounds of the running configuration: each group's selection, each proxy's last
// latency and traffic, and their form as OutboundGroupList. Not thread-safe; the engine guards it.
class OutboundTable {
 public:
  explicit OutboundTable(CoreConfig config);

  // Every group in the configuration's order; the first is the live group.
  ncore::OutboundGroupList groups() const;
  // The live group with one item: the outbound in use, described by the innermost group on the
  // live group's selection path.
  ncore::OutboundGroupList mainGroups() const;

  // The proxies reached through group `groupTag` ("" for the live group).
  std::expected<std::vector<LatencyTarget>, std::string> testTargets(
      const std::string& groupTag) const;
  std::vector<LatencyTarget> allTargets() const;
  // Stores a result; urltest groups then pick their fastest member.
  void recordLatency(const LatencyResult& result);

  std::expected<void, std::string> select(const std::string& groupTag,
                                          const std::string& outboundTag);

  // The proxy that the live group leads to.
  std::string inUse() const;
  void addTraffic(std::int64_t upload, std::int64_t download);

 private:
  struct Entry {
    ConfiguredOutbound outbound;
    std::string selected;  // groups only
    int delay = 0;
    std::optional<std::chrono::system_clock::time_point> testedAt;
    std::int64_t upload = 0;
    std::int64_t download = 0;
  };

  const Entry& entry(const std::string& tag) const { return entries_[byTag_.at(tag)]; }
  Entry& entry(const std::string& tag) { return entries_[byTag_.at(tag)]; }
  const Entry* findGroup(const std::string& groupTag) const;
  // Follows the selections from `tag` down to a proxy.
  const Entry& leafOf(const std::string& tag) const;
  ncore::OutboundInfo info(const Entry& entry, const std::string& parentSelected) const;
  ncore::OutboundGroup group(const Entry& entry) const;
  void collectTargets(const Entry& entry, std::vector<LatencyTarget>& out) const;
  void pickFastest();

  std::vector<Entry> entries_;
  std::map<std::string, std::size_t> byTag_;
  std::vector<std::size_t> groups_;
};

// The text before the first "§", trimmed; the whole tag when that is empty.
std::string displayTag(const std::string& tag);
// The two letters of a flag (a pair of regional indicators) at the end of `text`, else "".
std::string countryCodeOfFlag(const std::string& text);

}  // namespace vesk::standin_core
