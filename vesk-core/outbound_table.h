#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core_config.h"
#include "latency_tester.h"
#include "ncore.pb.h"

namespace vesk::standin_core {

// The outbounds of the running configuration: each group's selection, each proxy's last
// latency and traffic, and their form as OutboundGroupList. Not thread-safe; the session guards
// it. Every walk over the groups visits each group once, so its cost is linear in the
// configuration's size, however the groups nest.
class OutboundTable {
 public:
  explicit OutboundTable(CoreConfig config);

  // Every group in the configuration's order; the first is the live group.
  ncore::OutboundGroupList groups() const;
  // The live group with one item: the outbound in use, described by the innermost group on the
  // live group's selection path.
  ncore::OutboundGroupList mainGroups() const;

  // The proxies reached through group `groupTag` ("" for the live group), each once.
  std::expected<std::vector<LatencyTarget>, std::string> testTargets(
      const std::string& groupTag) const;
  std::vector<LatencyTarget> allTargets() const;
  // Stores results; urltest groups then pick their fastest member.
  void recordLatencies(std::span<const LatencyResult> results);
  void recordLatency(const LatencyResult& result) { recordLatencies({&result, 1}); }

  std::expected<void, std::string> select(const std::string& groupTag,
                                          const std::string& outboundTag);

  // The proxy that the live group leads to.
  std::string inUse() const;
  void addTraffic(std::int64_t upload, std::int64_t download);

 private:
  struct Entry {
    ConfiguredOutbound outbound;
    std::vector<std::size_t> members;  // groups: indices of the members
    std::size_t selected = 0;          // groups: index of the selected member
    std::size_t leaf = 0;              // the proxy the selections lead to; a proxy's own index
    ncore::IpInfo ipinfo;              // proxies: the exit location reported
    int delay = 0;
    std::optional<std::chrono::system_clock::time_point> testedAt;
    std::int64_t upload = 0;
    std::int64_t download = 0;
  };

  const Entry* findGroup(const std::string& groupTag) const;
  ncore::OutboundInfo info(const Entry& entry, std::size_t parentSelected) const;
  ncore::OutboundGroup group(const Entry& entry) const;
  // Urltest groups pick their fastest member and every group's leaf follows its selection;
  // members are settled before the groups that hold them.
  void settle();

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> byTag_;
  std::vector<std::size_t> groups_;      // in the configuration's order
  std::vector<std::size_t> innerFirst_;  // every group, after the groups it holds
};

// The text before the first "§", trimmed; the whole tag when that is empty.
std::string displayTag(const std::string& tag);
// The two letters of a flag (a pair of regional indicators) at the end of `text`, else "".
std::string countryCodeOfFlag(const std::string& text);

}  // namespace vesk::standin_core
