/*
 * Checks which request headers are built from a hub's signal, tier and counters, and when there
 * are none at all.
 */
#include <gtest/gtest.h>

#include "profiles/fetch/hub_headers.h"

namespace vesk::profiles {
namespace {

using foundation::HeaderList;

TEST(HubHeadersTest, NothingToAddGivesNone) {
  EXPECT_FALSE(hubRequestHeaders({}));
  // Zero checks means nothing to report, even with a failure count of 3.
  EXPECT_FALSE(hubRequestHeaders({.counters = HubCounters{0, 3}}));
}

TEST(HubHeadersTest, SignalTierAndCountersInTheirOrder) {
  EXPECT_EQ(hubRequestHeaders({.signal = HubSignal::unreachable,
                               .tier = HubTier::standby,
                               .counters = HubCounters{4, 1}}),
            (HeaderList{{"x-vesk-hub-signal", "unreachable"},
                        {"x-vesk-hub-tier", "standby"},
                        {"x-vesk-hub-checks", "4"},
                        {"x-vesk-hub-failures", "1"}}));
  // Unset fields add no header, so a lone signal yields a single entry.
  EXPECT_EQ(hubRequestHeaders({.signal = HubSignal::recovered}),
            (HeaderList{{"x-vesk-hub-signal", "recovered"}}));
}

}  // namespace
}  // namespace vesk::profiles
