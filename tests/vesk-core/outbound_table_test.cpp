/*
 * Checks how the outbound table resolves nested groups down to proxies: which one is in use, which
 * ones a latency test must reach and which one traffic is charged to. Configurations are parsed
 * into tables, fed delays, a selection or byte counts, and read back through inUse, testTargets
 * and the group messages. Two oversized configurations make sure those walks stay proportional to
 * the number of groups.
 */
#include "outbound_table.h"

#include "ladder_config.h"

#include <gtest/gtest.h>

namespace vesk::standin_core {
namespace {

// `json` has to parse: a function returning a value can't use ASSERT, so the result is unwrapped
// even after the check fails.
OutboundTable table(const char* json) {
  auto config = parseCoreConfig(json);
  EXPECT_TRUE(config.has_value());
  return OutboundTable(std::move(*config));
}

const char* kNested = R"({"outbounds":[
    {"type":"selector","tag":"select","outbounds":["auto","a","b"]},
    {"type":"urltest","tag":"auto","outbounds":["a","b"]},
    {"type":"vless","tag":"a","server":"127.0.0.1","server_port":1},
    {"type":"vless","tag":"b","server":"127.0.0.1","server_port":2}]})";

LatencyResult result(const char* tag, int delay) {
  return LatencyResult{tag, delay, std::chrono::system_clock::now()};
}

TEST(OutboundTableTest, FlagsAndDisplayTags) {
  // A flag is two regional indicator letters counted from U+1F1E6 for A: U+1F1E9 is 3 further, D,
  // and U+1F1EA is 4 further, E. Only a flag at the end of the tag counts, as the next case shows.
  EXPECT_EQ(countryCodeOfFlag("Berlin \U0001F1E9\U0001F1EA"), "DE");
  EXPECT_EQ(countryCodeOfFlag("\U0001F1E9\U0001F1EA Berlin"), "");
  EXPECT_EQ(countryCodeOfFlag("\U0001F1FA\U0001F1F8"), "US");
  EXPECT_EQ(countryCodeOfFlag("x"), "");
  // The tag is cut at the first "§" and the space before it dropped. A tag that starts with the
  // mark stays whole, since cutting it would leave nothing to display.
  EXPECT_EQ(displayTag("Paris §hide§"), "Paris");
  EXPECT_EQ(displayTag("lowest§Paris"), "lowest");
  EXPECT_EQ(displayTag("§x"), "§x");
  EXPECT_EQ(displayTag("Rome"), "Rome");
}

TEST(OutboundTableTest, UrltestGroupsPickTheFastestAnsweringMember) {
  auto outbounds = table(kNested);
  // With no delay recorded yet, select stands on its first member, auto, and auto on its own first
  // member, a.
  EXPECT_EQ(outbounds.inUse(), "a");
  outbounds.recordLatency(result("a", 65535));
  outbounds.recordLatency(result("b", 80));
  EXPECT_EQ(outbounds.inUse(), "b");
  outbounds.recordLatency(result("a", 20));
  EXPECT_EQ(outbounds.inUse(), "a");
  // No answer from anyone keeps the last pick.
  outbounds.recordLatency(result("b", 65535));
  // Until this line a still wins with 20, although b has stopped answering.
  outbounds.recordLatency(result("a", 65535));
  EXPECT_EQ(outbounds.inUse(), "a");

  const auto main = outbounds.mainGroups();
  ASSERT_EQ(main.items_size(), 1);
  // The main view holds just the member in use, not all three. Its selected tag and delay are
  // those of the proxy auto resolves to, hence a and 65535.
  ASSERT_EQ(main.items(0).items_size(), 1);
  const auto& inUse = main.items(0).items(0);
  EXPECT_EQ(inUse.tag(), "auto");
  EXPECT_EQ(inUse.groupselectedtag(), "a");
  EXPECT_EQ(inUse.urltestdelay(), 65535);
}

TEST(OutboundTableTest, TestTargetsReachThroughNestedGroups) {
  auto outbounds = table(kNested);
  const auto live = outbounds.testTargets("");
  ASSERT_TRUE(live.has_value());
  // select names auto, a and b, and auto names a and b again, yet each proxy is listed once.
  ASSERT_EQ(live->size(), 2u);
  EXPECT_EQ((*live)[0].tag, "a");
  EXPECT_EQ((*live)[1].port, 2);
  // a exists, but as a proxy; only groups can be asked for their targets.
  EXPECT_EQ(outbounds.testTargets("a").error(), "no outbound group [a]");
  EXPECT_EQ(outbounds.allTargets().size(), 2u);
}

TEST(OutboundTableTest, ALadderOfGroupsCostsItsSize) {
  // Two to the fortieth paths: only a walk that visits each group once comes back.
  auto config = parseCoreConfig(testing::ladderConfig(40, 1));
  ASSERT_TRUE(config.has_value()) << config.error().message;
  OutboundTable outbounds(std::move(*config));
  const auto targets = outbounds.testTargets("");
  ASSERT_TRUE(targets.has_value());
  ASSERT_EQ(targets->size(), 2u);
  EXPECT_EQ((*targets)[0].tag, "p1");
  EXPECT_EQ((*targets)[1].tag, "p2");
  outbounds.recordLatency(result("p2", 5));
  outbounds.recordLatency(result("p1", 9));
  // p2 with 5 beats p1 with 9, though p1 was recorded last and comes first in its group; the pick
  // has to climb all 40 levels.
  EXPECT_EQ(outbounds.inUse(), "p2");
  // One selector plus two groups on each of 40 levels: 1 + 2 * 40 = 81.
  EXPECT_EQ(outbounds.groups().items_size(), 81);
  EXPECT_EQ(outbounds.mainGroups().items(0).items(0).groupselectedtag(), "p2");
}

// Depth is the danger here, not the number of paths: a walk that called itself for each group
// would nest 20000 calls.
TEST(OutboundTableTest, ALongChainOfGroupsIsWalkedOnce) {
  constexpr int kGroups = 20000;
  nlohmann::json outbounds = nlohmann::json::array();
  for (int i = 0; i < kGroups; ++i) {
    const std::string next = i + 1 < kGroups ? "g" + std::to_string(i + 1) : "p";
    // Alternating types make the chain pass through both kinds of group.
    outbounds.push_back({{"type", i % 2 == 0 ? "urltest" : "selector"},
                         {"tag", "g" + std::to_string(i)},
                         {"outbounds", {next}}});
  }
  outbounds.push_back(
      {{"type", "direct"}, {"tag", "p"}, {"server", "127.0.0.1"}, {"server_port", 1}});
  auto config = parseCoreConfig(nlohmann::json{{"outbounds", outbounds}}.dump());
  ASSERT_TRUE(config.has_value()) << config.error().message;
  OutboundTable table(std::move(*config));
  EXPECT_EQ(table.testTargets("").value().size(), 1u);
  table.recordLatency(result("p", 3));
  EXPECT_EQ(table.inUse(), "p");
  const auto groups = table.groups();
  ASSERT_EQ(groups.items_size(), kGroups);
  // The first group's member is another group, so the 3 recorded for p has to be carried up the
  // chain.
  EXPECT_EQ(groups.items(0).items(0).urltestdelay(), 3);
}

TEST(OutboundTableTest, TrafficCountsForTheOutboundInUse) {
  auto outbounds = table(kNested);
  // Picking b directly bypasses auto, which would have led to a; that is why a's upload stays 0
  // below.
  ASSERT_TRUE(outbounds.select("select", "b").has_value());
  outbounds.addTraffic(10, 20);
  const auto groups = outbounds.groups();
  const auto& b = groups.items(0).items(2);
  EXPECT_EQ(b.tag(), "b");
  EXPECT_EQ(b.upload(), 10);
  EXPECT_EQ(b.download(), 20);
  EXPECT_EQ(groups.items(0).items(1).upload(), 0);
}

}  // namespace
}  // namespace vesk::standin_core
