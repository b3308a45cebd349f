// How locations are named, classed, sorted and remembered, on their own.
#include <gtest/gtest.h>

#include "i18n/app_texts.h"
#include "profiles/locations/exit_location.h"
#include "profiles/locations/proxy_sort.h"
#include "profiles/locations/selected_location.h"

namespace vesk::profiles {
namespace {

// The regional indicator letters D and E, which display together as one flag. The label cases
// expect "DE" to be read out of this pair, and "FR" out of the next.
const std::string kGermany = "\U0001F1E9\U0001F1EA";
const std::string kFrance = "\U0001F1EB\U0001F1F7";

// Built on first use and shared by the label cases; the returned reference stays valid until the
// program ends.
const i18n::AppTexts& english() {
  static const i18n::AppTexts texts(i18n::englishTable());
  return texts;
}

// The tag doubles as the display tag. The default delay of 0 counts as untested, so a test that
// cares about delay has to pass one.
ncore::OutboundInfo outbound(std::string tag, std::string type = "vless", int delay = 0) {
  ncore::OutboundInfo info;
  info.set_tag(tag);
  info.set_tagdisplay(tag);
  info.set_type(type);
  info.set_urltestdelay(delay);
  return info;
}

// The selected tag and its display text are separate arguments because the label cases let them
// differ, as in "x" shown as "LOWEST".
ncore::OutboundInfo group(std::string tag, std::string type, std::string selected,
                          std::string selectedDisplay) {
  auto info = outbound(std::move(tag), std::move(type));
  info.set_isgroup(true);
  info.set_groupselectedtag(std::move(selected));
  info.set_groupselectedtagdisplay(std::move(selectedDisplay));
  return info;
}

TEST(LocationNameTest, DropsThePrefixAndTrailingFlags) {
  EXPECT_EQ(cleanLocationName("EXIT-Frankfurt " + kGermany), "Frankfurt");
  EXPECT_EQ(cleanLocationName("Paris " + kFrance + " " + kGermany + "  "), "Paris");
  // A flag with text after it is part of the name; only flags at the end go, however many there
  // are.
  EXPECT_EQ(cleanLocationName("Two " + kGermany + " Cities"), "Two " + kGermany + " Cities");
  EXPECT_EQ(cleanLocationName("EXIT-"), "");
  // The prefix is matched by case, unlike the type and strategy names below.
  EXPECT_EQ(cleanLocationName("exit-Paris"), "exit-Paris");
  EXPECT_EQ(cleanLocationName("  Rome  "), "Rome");
}

// Both edges are pinned: 65000 and up is failed, 1 to 64999 is measured, and 0 or less is
// untested.
TEST(DelayClassTest, SplitsAt65000) {
  EXPECT_EQ(delayClassOf(65000), DelayClass::failed);
  EXPECT_EQ(delayClassOf(65535), DelayClass::failed);
  EXPECT_EQ(delayClassOf(64999), DelayClass::measured);
  EXPECT_EQ(delayClassOf(1), DelayClass::measured);
  EXPECT_EQ(delayClassOf(0), DelayClass::untested);
  EXPECT_EQ(delayClassOf(-5), DelayClass::untested);
}

TEST(ProxyTypeTest, ByLowerCaseNameElseUnknown) {
  EXPECT_EQ(proxyTypeOf("URLTest"), ProxyType::urltest);
  EXPECT_EQ(proxyTypeOf("hysteria2"), ProxyType::hysteria2);
  EXPECT_EQ(proxyTypeOf("carrier-pigeon"), ProxyType::unknown);
  // Strategy names also ignore case, but an unknown one gives no mode at all, where an unknown
  // type gives a value of its own.
  EXPECT_EQ(exitModeFromStrategyName("LOWEST"), ExitMode::fastest);
  EXPECT_EQ(exitModeFromStrategyName("balance"), ExitMode::rotate);
  EXPECT_EQ(exitModeFromStrategyName("round"), std::nullopt);
}

// The name becomes the suffix of the test name, so it must be unique and hold only letters, digits
// and underscores.
struct LabelCase {
  const char* name;
  ncore::OutboundInfo outbound;
  ExitLocationLabel expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LabelCase.
void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

class ExitLocationLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ExitLocationLabelTest, NamesTheOutbound) {
  EXPECT_EQ(describeExitLocation(GetParam().outbound, english()), GetParam().expected);
}

// Touching mutable_ipinfo() creates the sub-message, so the address information is present even
// when the country is empty.
ncore::OutboundInfo withCity(ncore::OutboundInfo info, std::string city, std::string country) {
  info.mutable_ipinfo()->set_city(std::move(city));
  info.mutable_ipinfo()->set_country_code(std::move(country));
  return info;
}

// A strategy name is never shown as a place: "LOWEST" gives "Fastest server" with false as the
// last field, while a real member gives its cleaned name with true. For a balancer, "EXIT-Rome§1"
// loses both its prefix and the part from "§", leaving "Rome". With "lowest§x", a strategy, the
// city steps in as "Oslo, NO", or just "Oslo" when the country is empty. With its own tag selected
// and no city, the general text is left. A selector showing "balance" counts as rotate despite its
// type.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitLocationLabelTest,
    ::testing::Values(LabelCase{"ChosenProxy",
                                outbound("EXIT-Berlin " + kGermany),
                                {"DE", ExitMode::chosen, "Berlin", true}},
                      LabelCase{"UrltestPickingFastest",
                                group("auto", "urltest", "x", "LOWEST"),
                                {"", ExitMode::fastest, "Fastest server", false}},
                      LabelCase{"UrltestWithAMember",
                                group("auto", "urltest", "Paris " + kFrance, "Paris " + kFrance),
                                {"FR", ExitMode::fastest, "Paris", true}},
                      LabelCase{"SelectorShowingBalance",
                                group("select", "selector", "b", "balance"),
                                {"", ExitMode::rotate, "Auto rotate", false}},
                      LabelCase{"BalancerWithAMember",
                                group("bal", "balancer", "EXIT-Rome§1", "bal"),
                                {"", ExitMode::rotate, "Rome", true}},
                      LabelCase{"BalancerOnAStrategyUsesItsCity",
                                withCity(group("bal", "balancer", "lowest§x", "bal"), "Oslo", "NO"),
                                {"NO", ExitMode::rotate, "Oslo, NO", true}},
                      LabelCase{"BalancerCityAlone",
                                withCity(group("bal", "balancer", "", "bal"), "Oslo", ""),
                                {"", ExitMode::rotate, "Oslo", true}},
                      LabelCase{"BalancerWithNothing",
                                group("bal", "balancer", "bal", "bal"),
                                {"", ExitMode::rotate, "Auto rotate", false}},
                      LabelCase{"UnknownKindIsChosen",
                                outbound("Mars", "warp-drive"),
                                {"", ExitMode::chosen, "Mars", true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the group without checking it, so the optional must hold one. A plain group converts to
// the optional, which lets the unsorted fixture be passed too.
std::vector<std::string> tagsOf(const std::optional<ncore::OutboundGroup>& group) {
  std::vector<std::string> tags;
  for (const auto& item : group->items()) tags.push_back(item.tag());
  return tags;
}

// The items are added in an order that matches none of the three sorted orders, so a sort that did
// nothing would fail each of those tests.
ncore::OutboundGroup mixedGroup() {
  ncore::OutboundGroup mixed;
  mixed.set_tag("select");
  auto add = [&](ncore::OutboundInfo info, std::int64_t up, std::int64_t down) {
    info.set_upload(up);
    info.set_download(down);
    *mixed.add_items() = std::move(info);
  };
  add(outbound("EXIT-Berlin " + kGermany, "vless", 120), 5, 5);
  add(outbound("nowhere", "vless", 0), 0, 0);
  // All of its traffic is upload, which shows that usage is the sum: by upload alone it would beat
  // "slow" (100 against 50), but by sum it loses (100 against 110).
  add(outbound("amsterdam " + kGermany, "vless", 65535), 100, 0);
  add(group("auto", "urltest", "x", "x"), 0, 0);
  add(outbound("Paris " + kFrance, "trojan", 40), 1, 1);
  add(outbound("slow", "vless", 64999), 50, 60);
  return mixed;
}

TEST(SortTest, ByNameGroupsFirstThenCountryThenCleanedLowerCaseTagEmptyCountriesLast) {
  // Within DE, "amsterdam" precedes "EXIT-Berlin" because the comparison uses "amsterdam" and
  // "berlin"; by raw bytes the capital E would come first. "nowhere" and "slow" have no flag and
  // so go last.
  EXPECT_EQ(tagsOf(sortGroupItems(mixedGroup(), ProxiesSort::name)),
            (std::vector<std::string>{"auto", "amsterdam " + kGermany, "EXIT-Berlin " + kGermany,
                                      "Paris " + kFrance, "nowhere", "slow"}));
}

TEST(SortTest, ByDelayGroupsThenMeasuredUpThenUntestedThenFailed) {
  // Measured delays run 40, 120, 64999. Then comes the untested 0, which as a plain number would
  // have led, and last the failed 65535.
  EXPECT_EQ(tagsOf(sortGroupItems(mixedGroup(), ProxiesSort::delay)),
            (std::vector<std::string>{"auto", "Paris " + kFrance, "EXIT-Berlin " + kGermany, "slow",
                                      "nowhere", "amsterdam " + kGermany}));
}

TEST(SortTest, ByUsageTheLargestTrafficFirst) {
  // The sums are 110, 100, 10, 2 and 0. "auto" also has 0 and still leads, because groups come
  // first here too.
  EXPECT_EQ(tagsOf(sortGroupItems(mixedGroup(), ProxiesSort::usage)),
            (std::vector<std::string>{"auto", "slow", "amsterdam " + kGermany,
                                      "EXIT-Berlin " + kGermany, "Paris " + kFrance, "nowhere"}));
}

TEST(SortTest, UnsortedKeepsTheCoresOrderAndTheGroupGivenIsNotChanged) {
  const auto original = mixedGroup();
  const auto before = tagsOf(original);
  // Even the rule of groups first is off here: "auto" stays fourth.
  EXPECT_EQ(tagsOf(sortGroupItems(original, ProxiesSort::unsorted)), before);
  const auto sorted = sortGroupItems(original, ProxiesSort::name);
  EXPECT_EQ(tagsOf(original), before);
  // Makes sure the sort really moved something; otherwise the check that the original is unchanged
  // would prove nothing.
  EXPECT_NE(tagsOf(sorted), before);
  EXPECT_EQ(sortGroupItems(std::nullopt, ProxiesSort::name), std::nullopt);
}

TEST(SortTest, ComparatorsAgreeWithTheSorts) {
  EXPECT_LT(compareByName(group("auto", "urltest", "", ""), outbound("a")), 0);
  EXPECT_LT(compareByDelay(outbound("a", "vless", 64999), outbound("b", "vless", 65000)), 0);
  // Both delays are untested, so they tie; the numbers are compared only where the class calls for
  // it.
  EXPECT_EQ(compareByDelay(outbound("a", "vless", 0), outbound("b", "vless", -1)), 0);
  EXPECT_EQ(compareByUsage(outbound("a"), outbound("b")), 0);
}

TEST(SelectedLocationTest, WritesNCMAndReadsEveryStoredForm) {
  const SelectedLocation paris{"Paris", "FR", ExitMode::chosen};
  EXPECT_EQ(selectedLocationToJson(paris), R"({"n":"Paris","c":"FR","m":"chosen"})");
  EXPECT_EQ(readSelectedLocation(selectedLocationToJson(paris)), paris);
  // A stored form without "m" takes its mode from "a".
  EXPECT_EQ(readSelectedLocation(R"({"n":"Fast","a":true})"),
            (SelectedLocation{"Fast", "", ExitMode::fastest}));
  // Once "m" is present it decides alone: an unknown mode name gives chosen, even though "a" is
  // true.
  EXPECT_EQ(readSelectedLocation(R"({"n":"Fast","a":true,"m":"sideways"})"),
            (SelectedLocation{"Fast", "", ExitMode::chosen}));
  EXPECT_EQ(readSelectedLocation(R"({"n":"Rome","m":"rotate"})"),
            (SelectedLocation{"Rome", "", ExitMode::rotate}));
  // The name must be a non-empty string, and a country of the wrong type rejects the whole record
  // instead of being dropped. The streamed text tells which input failed.
  for (const char* bad :
       {R"({"n":""})", R"({"c":"FR"})", R"({"n":3})", R"({"n":"x","c":1})", "[]", "nope"})
    EXPECT_EQ(readSelectedLocation(std::string(bad)), std::nullopt) << bad;
  EXPECT_EQ(exitModeByName(std::nullopt), ExitMode::chosen);
}

TEST(SelectedLocationTest, PendingPicksReadLeniently) {
  EXPECT_EQ(pendingChoiceToJson({"select", "Paris"}), R"({"g":"select","o":"Paris"})");
  EXPECT_EQ(readPendingChoice(R"({"g":"select","o":"Paris"})"), (PendingChoice{"select", "Paris"}));
  EXPECT_EQ(readPendingChoice(R"({"o":"Paris"})"), (PendingChoice{"", "Paris"}));
  // A missing group leaves just that field empty, but a value of the wrong type empties both,
  // including the valid "select". The result is a default choice, not an absent one as with
  // selected locations.
  EXPECT_EQ(readPendingChoice(R"({"g":"select","o":5})"), PendingChoice{});
  EXPECT_EQ(readPendingChoice("garbage"), PendingChoice{});
}

}  // namespace
}  // namespace vesk::profiles
