// The core at the scale of a real subscription: latency tests that join instead of piling up,
// and group streams that hold state, so a reader that never reads costs a bounded amount.
#include <google/protobuf/util/time_util.h>
#include <nlohmann/json.hpp>

#include "core_test_support.h"

namespace vesk::standin_core::testing {
namespace {

using GroupsReader = StreamReader<ncore::OutboundGroupList>;
using google::protobuf::Timestamp;

class CoreScaleTest : public CoreFixture {
 protected:
  void startConfig(const std::string& config) {
    ncore::CoreInfoResponse answer;
    ASSERT_TRUE(connection->settings(R"({"mixed-port":0})", &answer).ok());
    ASSERT_TRUE(connection->start(config, "Scale", &answer).ok());
    ASSERT_EQ(answer.messagetype(), ncore::EMPTY) << answer.message();
  }
  std::unique_ptr<GroupsReader> watchGroups() {
    return std::make_unique<GroupsReader>(connection->context(), [&](grpc::ClientContext& c) {
      return connection->core().OutboundsInfo(&c, ncommon::Empty());
    });
  }
};

const ncore::OutboundGroup& group(const ncore::OutboundGroupList& list, const std::string& tag) {
  for (const auto& g : list.items()) {
    if (g.tag() == tag) return g;
  }
  throw std::runtime_error("no group " + tag);
}

// Every member of `auto` was tested after `since`.
std::function<bool(const ncore::OutboundGroupList&)> testedAfter(const Timestamp& since) {
  return [since](const ncore::OutboundGroupList& list) {
    for (const auto& item : group(list, "auto").items()) {
      if (item.urltestdelay() == 0 || item.urltesttime() <= since) return false;
    }
    return true;
  };
}

Timestamp now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return google::protobuf::util::TimeUtil::NanosecondsToTimestamp(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// Fires `count` UrlTest calls on `tag` at once, each on its own thread.
void urlTestAtOnce(const CoreConnection& connection, const std::string& tag, int count) {
  std::vector<std::jthread> callers;
  callers.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    callers.emplace_back([&] {
      ncommon::Response answer;
      EXPECT_TRUE(connection.urlTest(tag, &answer).ok());
      EXPECT_EQ(answer.code(), ncommon::OK) << answer.message();
    });
  }
}

TEST_F(CoreScaleTest, ConcurrentUrlTestsOfOneGroupRunOneTest) {
  // The silent server keeps each test running for the whole connect time-out.
  CountingServer counted;
  BlackHole silent;
  launch();
  const nlohmann::json config = {
      {"outbounds",
       {{{"type", "selector"}, {"tag", "select"}, {"outbounds", {"auto"}}},
        {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", {"counted", "silent"}}},
        {{"type", "vless"},
         {"tag", "counted"},
         {"server", "127.0.0.1"},
         {"server_port", counted.port()}},
        {{"type", "vless"},
         {"tag", "silent"},
         {"server", "127.0.0.1"},
         {"server_port", silent.port()}}}}};
  const Timestamp began = now();
  startConfig(config.dump());
  auto groups = watchGroups();

  // While the test of the start runs, every request joins it.
  urlTestAtOnce(*connection, "auto", 20);
  ASSERT_TRUE(groups->waitFor(testedAfter(began), 15s).has_value());
  EXPECT_EQ(counted.accepted(), 1);

  // Twenty requests at once on an idle group: one test.
  const Timestamp again = now();
  urlTestAtOnce(*connection, "auto", 20);
  const auto tested = groups->waitFor(testedAfter(again), 15s);
  ASSERT_TRUE(tested.has_value());
  EXPECT_EQ(counted.accepted(), 2);
  EXPECT_EQ(group(*tested, "auto").selected(), "counted");
  EXPECT_EQ(group(*tested, "auto").items(1).urltestdelay(), 65535);
}

TEST_F(CoreScaleTest, ASubscriberThatNeverReadsCostsABoundedAmount) {
  constexpr int kOutbounds = 1000;
  constexpr int kRounds = 5;
  constexpr std::int64_t kBound = 64 << 20;
  CountingServer server;
  launch();
  const Timestamp began = now();
  startConfig(manyProxyConfig({server.port()}, kOutbounds));
  auto groups = watchGroups();
  ASSERT_TRUE(groups->waitFor(testedAfter(began), 60s).has_value());

  // Two subscribers that never read: the core must not keep what they miss.
  std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
  std::vector<std::unique_ptr<grpc::ClientReader<ncore::OutboundGroupList>>> stalled;
  for (int i = 0; i < 2; ++i) {
    contexts.push_back(connection->context());
    stalled.push_back(connection->core().OutboundsInfo(contexts.back().get(), ncommon::Empty()));
  }
  std::this_thread::sleep_for(200ms);
  const std::int64_t before = residentBytes();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const Timestamp since = now();
    ncommon::Response answer;
    ASSERT_TRUE(connection->urlTest("", &answer).ok());
    ASSERT_TRUE(groups->waitFor(testedAfter(since), 60s).has_value());
  }
  const std::int64_t grown = residentBytes() - before;
  EXPECT_LT(grown, kBound) << "grew by " << (grown >> 20) << " MiB";
  for (auto& context : contexts) context->TryCancel();
  for (auto& reader : stalled) reader->Finish();
}

}  // namespace
}  // namespace vesk::standin_core::testing
