/*
 * Orders the outbounds of a group by name, delay or traffic. Each order pairs a function that
 * makes a SortKey with a comparator that reads it; the public compare functions build two keys per
 * call, while sortGroupItems builds one per outbound and sorts indexes over them. Groups come
 * ahead of single outbounds in all three orders.
 */
#include "profiles/locations/proxy_sort.h"

#include <algorithm>
#include <compare>
#include <numeric>
#include <string>
#include <vector>

#include <QString>

#include "core/outbounds/outbound_country.h"

namespace vesk::profiles {

namespace {

// What the comparators look at, worked out once per outbound: sorting compares each one many
// times, and the name key is costly to make.
struct SortKey {
  // Filled by all three key functions; the other fields keep their defaults unless the chosen
  // order needs them.
  bool group = false;
  std::string countryCode;
  QString name;  // compared by UTF-16 code unit
  // Declared as measured, untested, failed; byDelay relies on that order when it compares the
  // numeric values.
  DelayClass delayClass = DelayClass::untested;
  int delay = 0;
  std::int64_t usage = 0;
};

SortKey nameKey(const ncore::OutboundInfo& outbound) {
  return SortKey{.group = core::isGroupOutbound(outbound),
                 .countryCode = core::outboundCountryCode(outbound),
                 .name = QString::fromStdString(cleanLocationName(outbound.tag())).toLower()};
}

SortKey delayKey(const ncore::OutboundInfo& outbound) {
  return SortKey{.group = core::isGroupOutbound(outbound),
                 .delayClass = delayClassOf(outbound.urltestdelay()),
                 .delay = outbound.urltestdelay()};
}

SortKey usageKey(const ncore::OutboundInfo& outbound) {
  return SortKey{.group = core::isGroupOutbound(outbound),
                 .usage = outbound.upload() + outbound.download()};
}

int sign(std::strong_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

int groupsFirst(const SortKey& a, const SortKey& b) {
  // Zero means that both are groups or neither is, and the caller's own criteria decide.
  if (a.group == b.group) return 0;
  return a.group ? -1 : 1;
}

int byName(const SortKey& a, const SortKey& b) {
  if (const int groups = groupsFirst(a, b); groups != 0) return groups;
  // An empty code would compare as the smallest text, so it is handled first to put outbounds
  // without a country last.
  if (a.countryCode.empty() != b.countryCode.empty()) return a.countryCode.empty() ? 1 : -1;
  if (const int codes = a.countryCode.compare(b.countryCode); codes != 0) return codes < 0 ? -1 : 1;
  // The names were lower-cased in nameKey, so a case-sensitive compare is enough here.
  const int names = QString::compare(a.name, b.name, Qt::CaseSensitive);
  return names < 0 ? -1 : names > 0 ? 1 : 0;
}

int byDelay(const SortKey& a, const SortKey& b) {
  if (const int groups = groupsFirst(a, b); groups != 0) return groups;
  if (a.delayClass != b.delayClass)
    return sign(static_cast<int>(a.delayClass) <=> static_cast<int>(b.delayClass));
  // The number counts only between measured outbounds: 80 goes before 120, while two untested or
  // two failed ones tie and keep their given order.
  if (a.delayClass == DelayClass::measured) return sign(a.delay <=> b.delay);
  return 0;
}

int byUsage(const SortKey& a, const SortKey& b) {
  if (const int groups = groupsFirst(a, b); groups != 0) return groups;
  // The operands are swapped to put the larger traffic first: for a = 9 and b = 5, 5 <=> 9 is
  // less, giving -1, so a leads.
  return sign(b.usage <=> a.usage);
}

}  // namespace

int compareByName(const ncore::OutboundInfo& a, const ncore::OutboundInfo& b) {
  return byName(nameKey(a), nameKey(b));
}

int compareByDelay(const ncore::OutboundInfo& a, const ncore::OutboundInfo& b) {
  return byDelay(delayKey(a), delayKey(b));
}

int compareByUsage(const ncore::OutboundInfo& a, const ncore::OutboundInfo& b) {
  return byUsage(usageKey(a), usageKey(b));
}

std::optional<ncore::OutboundGroup> sortGroupItems(std::optional<ncore::OutboundGroup> group,
                                                   ProxiesSort sort) {
  if (!group || sort == ProxiesSort::unsorted) return group;
  // This choice and the one for `compare` must match, because a comparator fed with another
  // order's key would see only default values. Usage is the remaining case of both.
  SortKey (*makeKey)(const ncore::OutboundInfo&) = sort == ProxiesSort::name    ? nameKey
                                                   : sort == ProxiesSort::delay ? delayKey
                                                                                : usageKey;
  int (*compare)(const SortKey&, const SortKey&) = sort == ProxiesSort::name    ? byName
                                                   : sort == ProxiesSort::delay ? byDelay
                                                                                : byUsage;
  const auto count = static_cast<std::size_t>(group->items_size());
  std::vector<SortKey> keys;
  keys.reserve(count);
  for (const auto& outbound : group->items()) keys.push_back(makeKey(outbound));
  std::vector<std::size_t> order(count);
  // Indexes are sorted instead of the messages, so keys and outbounds stay paired by position.
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability keeps the given order for ties: usages 5, 9, 5 give the index order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compare(keys[a], keys[b]) < 0; });
  google::protobuf::RepeatedPtrField<ncore::OutboundInfo> sorted;
  sorted.Reserve(static_cast<int>(count));
  // `order` holds each index exactly once, so no outbound is moved from twice; the keys are no
  // longer needed by now.
  for (const auto index : order)
    *sorted.Add() = std::move(*group->mutable_items(static_cast<int>(index)));
  // Only the item list is exchanged; the group's other fields stay as they were.
  group->mutable_items()->Swap(&sorted);
  return group;
}

}  // namespace vesk::profiles
