// Outbound groups from the configuration, real latency tests, selection and the statistics.
#include "core_test_support.h"
#include "ladder_config.h"

namespace vesk::standin_core::testing {
namespace {

using GroupsReader = StreamReader<ncore::OutboundGroupList>;

// Each test launches the core, starts a configuration, opens a stream and judges the lists that
// arrive on it. Each message holds the complete list of groups, so one message can be checked on
// its own: next serves when the first state is enough, waitFor when the state of interest comes
// later.
class CoreOutboundsTest : public CoreFixture {
 protected:
  // Both calls deliver the same message type, so one reader type serves them. With main set the
  // list is the short one that names the outbound in use, otherwise it holds the groups. The
  // fixture's connection is captured by reference and must exist when the reader opens the call.
  std::unique_ptr<GroupsReader> watchGroups(bool main) {
    return std::make_unique<GroupsReader>(connection->context(), [&, main](grpc::ClientContext& c) {
      return main ? connection->core().MainOutboundsInfo(&c, ncommon::Empty())
                  : connection->core().OutboundsInfo(&c, ncommon::Empty());
    });
  }
};

// The result points into the group, so it lives only as long as the message that was searched. A
// tag that is not a member gives null; the tests ask for tags that their configuration puts in the
// group.
const ncore::OutboundInfo* item(const ncore::OutboundGroup& group, const std::string& tag) {
  for (const auto& info : group.items()) {
    if (info.tag() == tag) return &info;
  }
  return nullptr;
}

// Both proxies tested: Berlin measured, Closed failed.
bool tested(const ncore::OutboundGroupList& list) {
  // Index 1 is the urltest group, so this predicate fits lists of the two-proxy configuration,
  // where select comes first and auto second.
  const auto* berlin = item(list.items(1), kBerlin);
  const auto* closed = item(list.items(1), "Closed");
  // A delay of 0 means no result so far and a failed test reports 65535, so 65000 separates a
  // measurement from a failure. Berlin at 12 with Closed at 65535 passes; Berlin at 12 with Closed
  // still at 0 does not, and the wait goes on.
  return berlin->urltestdelay() > 0 && berlin->urltestdelay() < 65000 &&
         closed->urltestdelay() >= 65000;
}

// Only the first message is read, and it may come before or after the latency tests of the start
// have finished. That is why no delay and no pick of the urltest group is checked here.
TEST_F(CoreOutboundsTest, GroupsComeFromTheConfigurationInOrder) {
  launch();
  startTwoProxies();
  auto groups = watchGroups(false);
  const auto first = groups->next();
  ASSERT_TRUE(first.has_value());
  // Sizes are asserted before anything is indexed: a failed ASSERT leaves the test body, so
  // items(1) is not reached on a shorter list.
  ASSERT_EQ(first->items_size(), 2);
  const auto& live = first->items(0);
  EXPECT_EQ(live.tag(), "select");
  EXPECT_EQ(live.type(), "selector");
  EXPECT_EQ(live.selected(), "auto");
  EXPECT_TRUE(live.selectable());
  ASSERT_EQ(live.items_size(), 3);
  EXPECT_EQ(live.items(0).tag(), "auto");
  EXPECT_TRUE(live.items(0).isgroup());
  EXPECT_TRUE(live.items(0).isselected());
  EXPECT_EQ(live.items(0).type(), "urltest");
  EXPECT_EQ(live.items(1).tag(), kBerlin);
  EXPECT_EQ(live.items(1).type(), "vless");
  EXPECT_EQ(live.items(1).tagdisplay(), kBerlin);
  EXPECT_EQ(live.items(1).ipinfo().country_code(), "DE");
  EXPECT_EQ(live.items(1).ipinfo().ip(), "127.0.0.1");
  EXPECT_EQ(live.items(1).host(), "127.0.0.1");
  EXPECT_EQ(live.items(1).port(), open.port());
  EXPECT_FALSE(live.items(1).isgroup());
  EXPECT_FALSE(live.items(1).isselected());
  EXPECT_TRUE(live.items(1).isvisible());
  EXPECT_EQ(live.items(2).tag(), "Closed");
  // Protobuf getters return the default for an unset field, so a proxy without a country reads as
  // an empty string and needs no presence check.
  EXPECT_EQ(live.items(2).ipinfo().country_code(), "");
  const auto& automatic = first->items(1);
  EXPECT_EQ(automatic.tag(), "auto");
  EXPECT_EQ(automatic.type(), "urltest");
  // A urltest group picks its member itself. The selection test below checks the other side of
  // this flag: a select call on auto is refused.
  EXPECT_FALSE(automatic.selectable());
}

// None of the configured outbounds is a group, yet one group comes back: select, holding both
// outbounds in their configured order with the first as its pick.
TEST_F(CoreOutboundsTest, AConfigurationWithoutGroupsGetsTheSelectGroup) {
  launch();
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->settings(R"({"mixed-port":0})", &answer).ok());
  const std::string config = R"({"outbounds":[
      {"type":"vless","tag":"Paris §hide§","server":"127.0.0.1","server_port":1,
       "ipinfo":{"country_code":"FR","city":"Paris","asn":3215,"latitude":48.85}},
      {"type":"direct","tag":"direct"}]})";
  ASSERT_TRUE(connection->start(config, "Bare", &answer).ok());
  // The call is ok even when the core refuses to start, so the message type has to be checked as
  // well; EMPTY means there is nothing to report.
  ASSERT_EQ(answer.messagetype(), ncore::EMPTY) << answer.message();
  auto groups = watchGroups(false);
  const auto list = groups->next();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->items_size(), 1);
  const auto& live = list->items(0);
  EXPECT_EQ(live.tag(), "select");
  EXPECT_EQ(live.selected(), "Paris §hide§");
  ASSERT_EQ(live.items_size(), 2);
  const auto& paris = live.items(0);
  // The mark stays in the tag, which selection goes by, and is cut from the display name together
  // with the space before it: "Paris §hide§" is shown as "Paris", and the member is reported as
  // not visible.
  EXPECT_EQ(paris.tagdisplay(), "Paris");
  EXPECT_FALSE(paris.isvisible());
  EXPECT_EQ(paris.ipinfo().city(), "Paris");
  EXPECT_EQ(paris.ipinfo().asn(), 3215);
  EXPECT_DOUBLE_EQ(paris.ipinfo().latitude(), 48.85);
  EXPECT_EQ(live.items(1).type(), "direct");
}

TEST_F(CoreOutboundsTest, LatencyTestsConnectForReal) {
  launch();
  startTwoProxies();
  auto groups = watchGroups(false);
  // The core tests every proxy when it starts.
  const auto first = groups->waitFor(tested);
  ASSERT_TRUE(first.has_value());
  const auto& automatic = first->items(1);
  EXPECT_EQ(automatic.selected(), kBerlin);  // the fastest answering member
  EXPECT_GT(item(automatic, kBerlin)->urltesttime().seconds(), 0);
  EXPECT_EQ(item(automatic, "Closed")->urltestdelay(), 65535);
  const auto& live = first->items(0);
  // The entry for auto inside select repeats what the inner group holds, its pick and the delay of
  // that pick. Both are compared within one message, since a later one may carry new results.
  EXPECT_EQ(live.items(0).groupselectedtag(), kBerlin);
  EXPECT_EQ(live.items(0).urltestdelay(), item(automatic, kBerlin)->urltestdelay());

  // A test asked for answers at once and its results arrive on the stream, newer than before.
  const auto before = item(automatic, kBerlin)->urltesttime();
  ncommon::Response answer;
  ASSERT_TRUE(connection->urlTest("auto", &answer).ok());
  EXPECT_EQ(answer.code(), ncommon::OK);
  // Lists with the old result may still arrive, so the test waits for a newer time instead of
  // taking the next message. Nanoseconds decide only when the seconds are equal: 11 s 5 ns is
  // newer than 10 s 900 ns, although 5 is below 900.
  const auto after = groups->waitFor([&](const ncore::OutboundGroupList& list) {
    const auto& time = item(list.items(1), kBerlin)->urltesttime();
    return time.seconds() > before.seconds() ||
           (time.seconds() == before.seconds() && time.nanos() > before.nanos());
  });
  EXPECT_TRUE(after.has_value());

  ASSERT_TRUE(connection->urlTest("", &answer).ok());  // the live group
  EXPECT_EQ(answer.code(), ncommon::OK);
  ASSERT_TRUE(connection->urlTest("nowhere", &answer).ok());
  // An unknown group does not fail the call. The refusal is in the answer's code, so a client has
  // to look at both.
  EXPECT_EQ(answer.code(), ncommon::FAILED);
  EXPECT_EQ(answer.message(), "no outbound group [nowhere]");
}

TEST_F(CoreOutboundsTest, ALadderOfGroupsStartsTestsAndStops) {
  launch();
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->settings(R"({"mixed-port":0})", &answer).ok());
  ASSERT_TRUE(connection->start(ladderConfig(40, open.port()), "Ladder", &answer).ok());
  ASSERT_EQ(answer.messagetype(), ncore::EMPTY) << answer.message();
  ncommon::Response tested;
  ASSERT_TRUE(connection->urlTest("", &tested).ok());
  EXPECT_EQ(tested.code(), ncommon::OK);
  auto groups = watchGroups(false);
  // Any delay above 0 ends the wait, the failure value included: the point is that a result
  // reaches the first group of a deeply nested configuration.
  const auto list = groups->waitFor(
      [](const ncore::OutboundGroupList& l) { return l.items(0).items(0).urltestdelay() > 0; });
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->items_size(), 81);
  ASSERT_TRUE(connection->stop(&answer).ok());
  EXPECT_EQ(answer.corestate(), ncore::STOPPED);
}

TEST_F(CoreOutboundsTest, SelectionAnswersAtOnceAndIsResent) {
  launch();
  ncommon::Response answer;
  // The same request succeeds further down. Here the refusal names the state of the core, not the
  // group.
  ASSERT_TRUE(connection->select("select", "Closed", &answer).ok());
  EXPECT_EQ(answer.code(), ncommon::FAILED);
  EXPECT_EQ(answer.message(), "core is not started");

  startTwoProxies();
  auto groups = watchGroups(false);
  auto main = watchGroups(true);
  ASSERT_TRUE(groups->waitFor(tested).has_value());  // the tests at start are done
  ASSERT_TRUE(main->next().has_value());

  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(connection->select("select", "Closed", &answer).ok());  // 1 s deadline
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
  EXPECT_EQ(answer.code(), ncommon::OK);
  const auto list = groups->waitFor(
      [](const ncore::OutboundGroupList& l) { return l.items(0).selected() == "Closed"; });
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(item(list->items(0), "Closed")->isselected());
  EXPECT_FALSE(item(list->items(0), "auto")->isselected());
  // The outbound in use is the first item of the first main group: the group that picks it.
  const auto inUse = main->waitFor(
      [](const ncore::OutboundGroupList& l) { return l.items(0).selected() == "Closed"; });
  ASSERT_TRUE(inUse.has_value());
  EXPECT_EQ(inUse->items_size(), 1);
  EXPECT_EQ(inUse->items(0).tag(), "select");
  EXPECT_EQ(inUse->items(0).selected(), "Closed");
  EXPECT_EQ(inUse->items(0).items(0).tag(), "select");
  EXPECT_EQ(inUse->items(0).items(0).type(), "selector");
  // The group reports the delay of its selected member. Closed has 65535 only once its test has
  // failed, which is why the test waits for those results before it selects.
  EXPECT_EQ(inUse->items(0).items(0).urltestdelay(), 65535);

  // Back to the urltest group: the outbound in use is that group, with its pick.
  ASSERT_TRUE(connection->select("", "auto", &answer).ok());
  EXPECT_EQ(answer.code(), ncommon::OK);
  const auto automatic = main->waitFor([](const ncore::OutboundGroupList& l) {
    return l.items(0).items(0).tag() == "auto" && l.items(0).items(0).groupselectedtag() == kBerlin;
  });
  ASSERT_TRUE(automatic.has_value());
  EXPECT_EQ(automatic->items(0).items(0).type(), "urltest");
  EXPECT_TRUE(automatic->items(0).items(0).isgroup());
  EXPECT_EQ(automatic->items(0).items(0).groupselectedtagdisplay(), kBerlin);

  // The rows cover an unknown group, a group that picks for itself, an outbound that is not a
  // member, and a plain outbound named as the group, which is refused in the same words as an
  // unknown group.
  const struct {
    const char* group;
    const char* outbound;
    const char* message;
  } refusals[] = {
      {"nowhere", "Closed", "no outbound group [nowhere]"},
      {"auto", "Closed", "group [auto] is not selectable"},
      {"select", "Madrid", "[Madrid] is not in group [select]"},
      {"Closed", "Closed", "no outbound group [Closed]"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    ASSERT_TRUE(connection->select(r.group, r.outbound, &answer).ok());
    EXPECT_EQ(answer.code(), ncommon::FAILED);
    EXPECT_EQ(answer.message(), r.message);
  }
}

TEST_F(CoreOutboundsTest, StreamsOfARunningCoreEndWhenItStops) {
  launch();
  // Not started: the streams end at once without a message.
  auto idle = watchGroups(false);
  // A missing value alone does not prove the end, because next also gives none when a stream stays
  // silent for too long. The status from finished settles it.
  EXPECT_FALSE(idle->next().has_value());
  EXPECT_TRUE(idle->finished()->ok());
  auto idleStats = std::make_unique<StreamReader<ncore::SystemInfo>>(
      connection->context(), [&](grpc::ClientContext& c) {
        return connection->core().GetSystemInfoStream(&c, ncommon::Empty());
      });
  EXPECT_FALSE(idleStats->next().has_value());
  EXPECT_TRUE(idleStats->finished()->ok());

  startTwoProxies("Home");
  // Streams opened before the start have already ended, so the running core needs new ones.
  auto groups = watchGroups(false);
  auto main = watchGroups(true);
  auto stats = std::make_unique<StreamReader<ncore::SystemInfo>>(
      connection->context(), [&](grpc::ClientContext& c) {
        return connection->core().GetSystemInfoStream(&c, ncommon::Empty());
      });
  const auto first = stats->next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->currentprofile(), "Home");
  EXPECT_GT(first->memory(), 0);
  EXPECT_GT(first->goroutines(), 0);
  EXPECT_TRUE(first->trafficavailable());
  // Once a second; the outbound in use follows the urltest group's pick.
  const auto later = stats->waitFor(
      [](const ncore::SystemInfo& info) { return info.currentoutbound() == kBerlin; });
  EXPECT_TRUE(later.has_value());

  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->stop(&answer).ok());
  // A stream that does not end in time has no status. The fallback CANCELLED is not ok, so a
  // missing end fails the check instead of reading an empty optional.
  EXPECT_TRUE(groups->finished().value_or(grpc::Status::CANCELLED).ok());
  EXPECT_TRUE(main->finished().value_or(grpc::Status::CANCELLED).ok());
  EXPECT_TRUE(stats->finished().value_or(grpc::Status::CANCELLED).ok());
}

}  // namespace
}  // namespace vesk::standin_core::testing
