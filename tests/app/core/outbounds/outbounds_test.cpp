// The outbound helpers on their own: country codes, the saved group's JSON form, the throttle.
#include <gtest/gtest.h>

#include "core/outbounds/call_throttle.h"
#include "core/outbounds/outbound_country.h"
#include "core/outbounds/proxy_group_snapshot.h"
#include "event_loop.h"

namespace vesk::core {
namespace {

// A flag is two regional indicator letters, counted from U+1F1E6 for A: U+1F1E9 is D and U+1F1EA
// is E, hence "DE". The French one below gives F and R in the same way.
const std::string kGermany = "\U0001F1E9\U0001F1EA";
const std::string kFrance = "\U0001F1EB\U0001F1F7";

TEST(CountryCodeTest, OnlyAFlagAtTheVeryEndCounts) {
  EXPECT_EQ(countryCodeFromFlag("Berlin " + kGermany), "DE");
  EXPECT_EQ(countryCodeFromFlag(kGermany), "DE");
  // The same flag at the front gives no code: the position decides, not the presence.
  EXPECT_EQ(countryCodeFromFlag(kGermany + " Berlin"), std::nullopt);
  EXPECT_EQ(countryCodeFromFlag("Berlin"), std::nullopt);
  EXPECT_EQ(countryCodeFromFlag(""), std::nullopt);
  // One regional letter is no flag.
  EXPECT_EQ(countryCodeFromFlag("x\U0001F1E9"), std::nullopt);
}

// One row of the table below. The name also becomes the test's name, so it may hold only letters
// and digits; an empty code means no country is found.
struct OutboundCase {
  const char* name;
  ncore::OutboundInfo outbound;
  std::string code;
};

// GoogleTest finds this by its name and argument type, and prints the row's name instead of the
// raw bytes of the struct.
void PrintTo(const OutboundCase& c, std::ostream* out) { *out << c.name; }

// The location is always set, even to an empty code, so "NoFlagNoCountry" covers a present but
// blank location. The last three arguments matter to the group rows only.
ncore::OutboundInfo outbound(std::string tag, std::string display, std::string ipCountry,
                             bool group = false, std::string selected = "",
                             std::string selectedDisplay = "") {
  ncore::OutboundInfo info;
  info.set_tag(tag);
  info.set_tagdisplay(display);
  info.mutable_ipinfo()->set_country_code(ipCountry);
  info.set_isgroup(group);
  info.set_groupselectedtag(selected);
  info.set_groupselectedtagdisplay(selectedDisplay);
  return info;
}

class OutboundCountryTest : public ::testing::TestWithParam<OutboundCase> {};

TEST_P(OutboundCountryTest, TakesTheFlagOfTheRightNameElseTheExitLocation) {
  EXPECT_EQ(outboundCountryCode(GetParam().outbound), GetParam().code);
}

// Nearly every row carries "NL" as its location, so a different result shows that a flag won over
// it. A plain outbound tries its tag, then its display name. For a group the selected tag counts
// up to "§": "Paris 🇫🇷§x" gives FR, while in "Paris§🇫🇷" the flag comes too late, and the selected
// display name decides, giving DE, or NL when it has no flag either.
INSTANTIATE_TEST_SUITE_P(
    Table, OutboundCountryTest,
    ::testing::Values(
        OutboundCase{"TagEndsInAFlag", outbound("Berlin " + kGermany, "x", "NL"), "DE"},
        OutboundCase{"TagStartsWithAFlag", outbound(kGermany + " Berlin", "Berlin", "NL"), "NL"},
        OutboundCase{"DisplayEndsInAFlag", outbound("b", "Paris " + kFrance, "NL"), "FR"},
        OutboundCase{"NoFlagNoCountry", outbound("b", "b", ""), ""},
        OutboundCase{"GroupSelectedBeforeSection",
                     outbound("auto", "auto", "NL", true, "Paris " + kFrance + "§x", "y"), "FR"},
        OutboundCase{"GroupFlagOnlyAfterSection",
                     outbound("auto", "auto", "NL", true, "Paris§" + kFrance, "Berlin " + kGermany),
                     "DE"},
        OutboundCase{"GroupFallsBackToIpInfo",
                     outbound("auto", "auto", "NL", true, "Paris§" + kFrance, "Paris"), "NL"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two items complement each other: the first leaves the location fields at their defaults, the
// second the group fields. Together they show how both set and unset fields are written.
ProxyGroupSnapshot sampleSnapshot() {
  return ProxyGroupSnapshot{.groupTag = "select",
                            .selectedTag = "auto",
                            .items = {ProxySnapshotItem{.tag = "auto",
                                                        .displayTag = "auto",
                                                        .type = "urltest",
                                                        .isGroup = true,
                                                        .selectedDisplay = "Paris"},
                                      ProxySnapshotItem{.tag = "Paris",
                                                        .displayTag = "Paris",
                                                        .type = "trojan",
                                                        .countryCode = "FR",
                                                        .city = "Paris",
                                                        .region = "IDF",
                                                        .org = "Example"}}};
}

TEST(ProxyGroupSnapshotTest, WritesEveryKeyInItsOrderAndReadsItBack) {
  const auto json = proxyGroupSnapshotToJson(sampleSnapshot());
  // Compared as text, not as parsed JSON, so a changed key order or a dropped empty value fails
  // here. Note that "g" is the group's tag at the top level but a true or false flag inside an
  // item.
  EXPECT_EQ(
      json,
      R"({"g":"select","s":"auto","i":[)"
      R"({"t":"auto","d":"auto","y":"urltest","g":true,"sd":"Paris","c":"","ci":"","r":"","o":""},)"
      R"({"t":"Paris","d":"Paris","y":"trojan","g":false,"sd":"","c":"FR","ci":"Paris","r":"IDF","o":"Example"}]})");
  EXPECT_EQ(readProxyGroupSnapshot(json), sampleSnapshot());
}

TEST(ProxyGroupSnapshotTest, MissingKeysTakeTheirDefaults) {
  const auto read = readProxyGroupSnapshot(R"({"i":[{"t":"Paris"}]})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->groupTag, "");
  // A missing "d" falls back to the item's "t" instead of an empty text.
  EXPECT_EQ(read->items.front().displayTag, "Paris");
  EXPECT_FALSE(read->items.front().isGroup);
}

// A key of the wrong type refuses the whole text, even one that may be left out: "g":3 fails here,
// while no "g" at all is accepted above. The list "i" must be an array with at least one item, and
// each item needs a non-empty "t".
TEST(ProxyGroupSnapshotTest, UnreadableTextsAreNone) {
  for (const char* text :
       {"", "not json", "[]", R"({"i":{}})", R"({"i":[1]})", R"({"i":[{"t":7}]})",
        R"({"g":3,"i":[{"t":"a"}]})", R"({"i":[{"t":"a","g":"yes"}]})", R"({"i":[{"d":"x"}]})",
        R"({"i":[{"t":""}]})", R"({"i":[]})", R"({"g":"select"})"})
    EXPECT_EQ(readProxyGroupSnapshot(std::string(text)), std::nullopt) << text;
  // No saved text at all is treated like an unreadable one.
  EXPECT_EQ(readProxyGroupSnapshot(std::nullopt), std::nullopt);
}

TEST(ProxyGroupSnapshotTest, AGroupOfUntaggedOutboundsIsWrittenButReadsBackAsNone) {
  ncore::OutboundGroup group;
  group.set_tag("select");
  // The item gets a type but no tag, so its tag stays empty, which the reader refuses.
  group.add_items()->set_type("vless");
  const auto json = proxyGroupSnapshotToJson(snapshotOfGroup(group));
  EXPECT_EQ(readProxyGroupSnapshot(json), std::nullopt);
}

TEST(ProxyGroupSnapshotTest, BackToAGroupTheOutboundsAreUntested) {
  const auto group = snapshotToGroup(sampleSnapshot());
  EXPECT_EQ(group.tag(), "select");
  EXPECT_EQ(group.selected(), "auto");
  ASSERT_EQ(group.items_size(), 2);
  EXPECT_TRUE(group.items(0).isgroup());
  EXPECT_EQ(group.items(0).groupselectedtagdisplay(), "Paris");
  EXPECT_EQ(group.items(1).ipinfo().country_code(), "FR");
  // The snapshot has no field for the delay, so a restored outbound carries 0, whatever was
  // measured before saving.
  EXPECT_EQ(group.items(1).urltestdelay(), 0);
  // Going back to a snapshot must lose nothing, which also covers the fields not checked one by
  // one above, such as the city and region.
  EXPECT_EQ(snapshotOfGroup(group), sampleSnapshot());
}

TEST(CallThrottleTest, RunsAtMostOnceASecondInclusive) {
  // A hand-moved clock makes the limit exact without real waiting. It starts at the clock's zero
  // point, where the first call must still run.
  auto now = std::chrono::steady_clock::time_point{};
  CallThrottle throttle([&] { return now; });
  int runs = 0;
  // Kept in a named variable because a coroutine lambda reads its captures from the lambda object,
  // which must still exist while the job runs.
  const auto job = [&runs]() -> QCoro::Task<void> {
    ++runs;
    co_return;
  };
  EXPECT_TRUE(throttle.call(job));
  now += std::chrono::milliseconds(1000);
  // Exactly 1000 ms after the first run is still too early: the limit itself is included.
  EXPECT_FALSE(throttle.call(job));
  // Now 1001.001 ms have passed since the first run, over the limit even in whole milliseconds.
  // Only 1.001 ms have passed since the refused call, so this also shows that a refusal does not
  // restart the wait.
  now += std::chrono::microseconds(1001);
  EXPECT_TRUE(throttle.call(job));
  // Lets the event loop finish any job still pending before the runs are counted; the two accepted
  // calls must give exactly two.
  vesk::testing::spinFor(std::chrono::milliseconds(20));
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vesk::core
