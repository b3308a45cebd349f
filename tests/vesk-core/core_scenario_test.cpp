// Scripted answers and faults, a crash of the core with a new set-up, and clients going away.
#include "core_test_support.h"

namespace vesk::standin_core::testing {
namespace {

// The tests hand launch a script, and the core plays it back. Calls are counted for each method
// separately, so the order in which a test makes its calls decides which entry applies; a call
// without an entry gets the core's real behaviour.
class CoreScenarioTest : public CoreFixture {
 protected:
  // T cannot be deduced and has to be named by the caller, while Open is deduced from the lambda,
  // which starts the call on the context it is given.
  template <class T, class Open>
  std::unique_ptr<StreamReader<T>> watch(Open open) {
    return std::make_unique<StreamReader<T>>(connection->context(), open);
  }
  // The stream begins with the current state and then reports changes, so tests read one message
  // before they act and count the changes from there.
  std::unique_ptr<StreamReader<ncore::CoreInfoResponse>> watchStatus() {
    return watch<ncore::CoreInfoResponse>([&](grpc::ClientContext& c) {
      return connection->core().CoreInfoListener(&c, ncommon::Empty());
    });
  }
};

TEST_F(CoreScenarioTest, UnaryCallsAnswerAsScripted) {
  // The keys number the calls of a method from 1. An answer replaces the reply, a status fails the
  // call, and delayMs holds it back. For Stop the star covers the calls without a key of their
  // own, and null takes the third out again: calls 1 and 2 fail, call 3 is real.
  launch(R"({"calls": {
    "Start": {
      "1": {"answer": {"coreState": "STOPPED", "messageType": "START_SERVICE",
                       "message": "VPN permission denied"}},
      "2": {"answer": {"messageType": "START_SERVICE", "message": "service failed"}},
      "3": {"status": {"code": 14, "message": "connection refused"}}},
    "ChangeNimbrelSettings": {"2": {"status": {"code": 16, "message": "settings are locked"}}},
    "UrlTest": {"1": {"status": {"code": 2, "message": "HTTP/2 error: connection reset"}}},
    "SelectOutbound": {"1": {"delayMs": 1500}},
    "Stop": {"*": {"status": {"code": 2, "message": "HTTP/2 error: closed while stopping"}},
             "3": null},
    "SayHello": {"2": {"answer": {"message": "scripted"}}}}})");
  auto status = watchStatus();
  ASSERT_EQ(status->next()->corestate(), ncore::STOPPED);
  const std::string config = twoProxyConfig(open.port(), closedPort);

  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->start(config, "Home", &answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::START_SERVICE);
  EXPECT_EQ(answer.message(), "VPN permission denied");
  ASSERT_TRUE(connection->start(config, "Home", &answer).ok());
  EXPECT_EQ(answer.corestate(), ncore::STOPPED);
  EXPECT_EQ(answer.message(), "service failed");
  auto failed = connection->start(config, "Home", &answer);
  // Scripted codes are gRPC's own numbers: 14 is UNAVAILABLE, 16 is UNAUTHENTICATED and 2 is
  // UNKNOWN.
  EXPECT_EQ(failed.error_code(), grpc::StatusCode::UNAVAILABLE);
  EXPECT_EQ(failed.error_message(), "connection refused");
  EXPECT_FALSE(status->next(300ms).has_value());  // scripted answers change nothing

  // The first settings call has no entry and is real; only the second is scripted to fail.
  ASSERT_TRUE(connection->settings(R"({"mixed-port":0})", &answer).ok());
  failed = connection->settings(R"({"mixed-port":0})", &answer);
  EXPECT_EQ(failed.error_code(), grpc::StatusCode::UNAUTHENTICATED);
  EXPECT_EQ(failed.error_message(), "settings are locked");

  ASSERT_TRUE(connection->start(config, "Home", &answer).ok());  // the fourth: real
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);
  // The three scripted starts sent nothing to this stream, so these two messages come from the
  // real one.
  EXPECT_EQ(status->next()->corestate(), ncore::STARTING);
  EXPECT_EQ(status->next()->corestate(), ncore::STARTED);

  ncommon::Response response;
  failed = connection->urlTest("", &response);
  EXPECT_EQ(failed.error_code(), grpc::StatusCode::UNKNOWN);
  EXPECT_EQ(failed.error_message(), "HTTP/2 error: connection reset");
  EXPECT_TRUE(connection->urlTest("", &response).ok());

  // A late selection misses the caller's 1 s deadline, and still happens.
  failed = connection->select("select", "Closed", &response);
  EXPECT_EQ(failed.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  // The failed call cannot tell whether the selection took place, so the group stream has to show
  // it.
  auto groups = watch<ncore::OutboundGroupList>([&](grpc::ClientContext& c) {
    return connection->core().OutboundsInfo(&c, ncommon::Empty());
  });
  EXPECT_TRUE(groups
                  ->waitFor([](const ncore::OutboundGroupList& l) {
                    return l.items(0).selected() == "Closed";
                  })
                  .has_value());
  // Only the first selection has an entry, so this one is answered within the limit.
  EXPECT_TRUE(connection->select("select", kBerlin, &response).ok());

  failed = connection->stop(&answer);
  EXPECT_EQ(failed.error_code(), grpc::StatusCode::UNKNOWN);
  EXPECT_EQ(failed.error_message(), "HTTP/2 error: closed while stopping");
  EXPECT_FALSE(connection->stop(&answer).ok());
  EXPECT_TRUE(connection->stop(&answer).ok());  // the third is not scripted
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);

  std::string greeting;
  EXPECT_TRUE(connection->hello(&greeting).ok());
  // Greetings are counted too: the first has no entry and is real, the second gets the scripted
  // text.
  EXPECT_EQ(greeting, "Hello test");
  EXPECT_TRUE(connection->hello(&greeting).ok());
  EXPECT_EQ(greeting, "scripted");
}

TEST_F(CoreScenarioTest, StreamsSendEndAndFailAsScripted) {
  // A stream sends its scripted messages first, then lets through as many live ones as pass says,
  // and then ends: hold keeps it open, ok closes it normally, a code closes it with that error. A
  // status alone fails the stream without a message.
  launch(R"({"calls": {
    "CoreInfoListener": {
      "1": {"messages": [{"coreState": 7}], "end": "hold"},
      "2": {"pass": 1, "end": {"code": 2, "message": "HTTP/2 error: stream reset"}}},
    "LogListener": {"1": {"status": {"code": 14, "message": "unavailable"}}},
    "OutboundsInfo": {"1": {"messages": [{"items": []}], "end": "ok"}},
    "MainOutboundsInfo": {"*": {"messages": [{"items": [{"tag": "select"}]}], "end": "hold"}},
    "GetSystemInfoStream": {"1": {"messages": [{"uplink": 1}, {"uplink": 2}], "intervalMs": 50,
                                  "pass": 1, "end": "ok"}}}})");
  // The live messages expected below need a running core, since one that is not started ends its
  // group and statistics streams at once.
  startTwoProxies();

  auto odd = watchStatus();
  const auto unknown = odd->next();
  ASSERT_TRUE(unknown.has_value());
  // Protobuf keeps an enum number even if it has no name for it, so the raw value is compared.
  EXPECT_EQ(static_cast<int>(unknown->corestate()), 7);
  EXPECT_FALSE(odd->next(300ms).has_value());  // held open, nothing more
  // No status means that the call is still open, which tells a held stream from one that ended
  // quietly.
  EXPECT_FALSE(odd->finished(10ms).has_value());

  // This is the second call of the listener, so the second entry applies: one live message, here
  // STARTED, and then the error.
  auto reset = watchStatus();
  EXPECT_EQ(reset->next()->corestate(), ncore::STARTED);
  const auto ended = reset->finished();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->error_code(), grpc::StatusCode::UNKNOWN);
  EXPECT_EQ(ended->error_message(), "HTTP/2 error: stream reset");

  auto logs = watch<ncore::LogMessage>([&](grpc::ClientContext& c) {
    return connection->core().LogListener(&c, ncore::LogRequest());
  });
  EXPECT_EQ(logs->finished()->error_code(), grpc::StatusCode::UNAVAILABLE);

  auto empty = watch<ncore::OutboundGroupList>([&](grpc::ClientContext& c) {
    return connection->core().OutboundsInfo(&c, ncommon::Empty());
  });
  const auto none = empty->next();
  ASSERT_TRUE(none.has_value());
  // An empty list is still a message, unlike a stream that ends without sending one.
  EXPECT_EQ(none->items_size(), 0);
  EXPECT_TRUE(empty->finished()->ok());
  auto live = watch<ncore::OutboundGroupList>([&](grpc::ClientContext& c) {
    return connection->core().OutboundsInfo(&c, ncommon::Empty());
  });
  EXPECT_EQ(live->next()->items_size(), 2);  // the second call is live

  auto main = watch<ncore::OutboundGroupList>([&](grpc::ClientContext& c) {
    return connection->core().MainOutboundsInfo(&c, ncommon::Empty());
  });
  const auto emptyGroup = main->next();
  ASSERT_TRUE(emptyGroup.has_value());
  // The scripted group has a tag and no members, so a reader of this stream cannot count on a
  // first item being there.
  EXPECT_EQ(emptyGroup->items(0).items_size(), 0);

  auto stats = watch<ncore::SystemInfo>([&](grpc::ClientContext& c) {
    return connection->core().GetSystemInfoStream(&c, ncommon::Empty());
  });
  EXPECT_EQ(stats->next()->uplink(), 1);
  EXPECT_EQ(stats->next()->uplink(), 2);
  EXPECT_EQ(stats->next()->currentprofile(), "Home");  // one live message
  EXPECT_TRUE(stats->finished()->ok());
}

TEST_F(CoreScenarioTest, AScriptedCrashStopsTheServerAndSetupWorksAgain) {
  // The shutdown takes the whole server down during the call that triggers it, so that call gets
  // no answer and the client reports UNAVAILABLE.
  launch(R"({"calls": {"Stop": {"1": {"shutdown": true}}}})");
  startTwoProxies();
  auto status = watchStatus();
  ASSERT_EQ(status->next()->corestate(), ncore::STARTED);

  ncore::CoreInfoResponse answer;
  EXPECT_EQ(connection->stop(&answer).error_code(), grpc::StatusCode::UNAVAILABLE);
  const auto ended = status->finished();
  ASSERT_TRUE(ended.has_value());
  // Any error will do here: what counts is that the open stream is cut off and does not end
  // normally.
  EXPECT_FALSE(ended->ok());
  // Gone as a crashed core is: nothing listens any more.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // The port may stay open briefly after the clients see the error, so it is tried every 10 ms for
  // up to 5 s, each time on a new connection. The loop also ends when time runs out, so the check
  // after it decides.
  while (CoreConnection(port, "").hello().error_code() != grpc::StatusCode::UNAVAILABLE &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(CoreConnection(port, "").hello().error_code(), grpc::StatusCode::UNAVAILABLE);
  ncore::ParseResponse parsed;
  EXPECT_EQ(connection->parse("{}", &parsed).error_code(), grpc::StatusCode::UNAVAILABLE);

  // The same address again, now without a scenario; the app makes new clients after a set-up.
  ASSERT_EQ(core.setup(address(), token, data.path()), "");
  connection = std::make_unique<CoreConnection>(port, token);
  EXPECT_TRUE(connection->hello().ok());
  auto again = watchStatus();
  // The core was started when it crashed. After the new set-up it begins at STOPPED, so nothing of
  // the old run is carried over.
  EXPECT_EQ(again->next()->corestate(), ncore::STOPPED);
  startTwoProxies();
  EXPECT_EQ(again->next()->corestate(), ncore::STARTING);
  EXPECT_EQ(again->next()->corestate(), ncore::STARTED);
  ASSERT_TRUE(connection->stop(&answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);
}

TEST_F(CoreScenarioTest, EveryStreamSurvivesItsClientGoingAway) {
  launch();
  startTwoProxies();
  // Repeated so that anything a departed client left behind in one round would still be there to
  // disturb the next.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    auto status = watchStatus();
    auto groups = watch<ncore::OutboundGroupList>([&](grpc::ClientContext& c) {
      return connection->core().OutboundsInfo(&c, ncommon::Empty());
    });
    auto main = watch<ncore::OutboundGroupList>([&](grpc::ClientContext& c) {
      return connection->core().MainOutboundsInfo(&c, ncommon::Empty());
    });
    auto stats = watch<ncore::SystemInfo>([&](grpc::ClientContext& c) {
      return connection->core().GetSystemInfoStream(&c, ncommon::Empty());
    });
    auto logs = watch<ncore::LogMessage>([&](grpc::ClientContext& c) {
      return connection->core().LogListener(&c, ncore::LogRequest());
    });
    // A message from each stream proves that the core is serving it before the client leaves. The
    // log stream is not read, because nothing here guarantees that it has a message to send.
    ASSERT_TRUE(status->next().has_value());
    ASSERT_TRUE(groups->next().has_value());
    ASSERT_TRUE(main->next().has_value());
    ASSERT_TRUE(stats->next().has_value());
    // The readers go away with their calls cancelled.
  }
  // A client whose connection disappears entirely.
  {
    // In the rounds above only the calls end and the connection stays. Here the reader is
    // destroyed first, being declared last, and its connection goes right after it.
    CoreConnection gone(port, token);
    StreamReader<ncore::CoreInfoResponse> reader(gone.context(), [&](grpc::ClientContext& c) {
      return gone.core().CoreInfoListener(&c, ncommon::Empty());
    });
    ASSERT_TRUE(reader.next().has_value());
  }
  // The remaining client must notice nothing: greeting, selection and stop all have to work as
  // usual.
  EXPECT_TRUE(connection->hello().ok());
  ncommon::Response response;
  ASSERT_TRUE(connection->select("select", "Closed", &response).ok());
  EXPECT_EQ(response.code(), ncommon::OK);
  auto status = watchStatus();
  EXPECT_EQ(status->next()->corestate(), ncore::STARTED);
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->stop(&answer).ok());
  // Both changes must still reach a new subscriber, so the departed ones neither block the stop
  // nor hold up its messages.
  EXPECT_EQ(status->next()->corestate(), ncore::STOPPING);
  EXPECT_EQ(status->next()->corestate(), ncore::STOPPED);
}

}  // namespace
}  // namespace vesk::standin_core::testing
