// The gRPC clients of the core on their own channels, against the real core library.
#include <chrono>

#include "core/grpc/core_channel.h"
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/native/core_library.h"
#include "core_test_support.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;
using vesk::testing::spinUntil;

class CoreClientTest : public CoreServiceTest {};

TEST_F(CoreClientTest, ACallWhereNothingListensFailsWithUnavailableAtOnce) {
  CoreClient client(openCoreChannel("127.0.0.1", freePort()), "token");
  const auto began = std::chrono::steady_clock::now();
  try {
    (void)await(client.stop(ncommon::Empty()));
    // FAIL() returns from the test rather than throwing, so the handler below does not swallow it.
    FAIL() << "the call succeeded";
  } catch (const GrpcError& error) {
    EXPECT_EQ(error.code(), kGrpcUnavailable);
    EXPECT_EQ(error.codeName(), "UNAVAILABLE");
  }
  // Being quick is part of the promise: a refused connection has to be reported without a long
  // wait for the core to appear.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);

  // A stream does not throw at the call; its failure arrives later through the recorder. `done`
  // stays false because ending in an error is not a normal end.
  Recorder<ncore::LogMessage> stream(client.logListener(ncore::LogRequest()));
  ASSERT_TRUE(spinUntil([&] { return stream.error != nullptr; }));
  EXPECT_EQ(asGrpcError(stream.error)->code(), kGrpcUnavailable);
  EXPECT_FALSE(stream.done);
}

TEST_F(CoreClientTest, EveryCoreCallCarriesTheRunsToken) {
  auto core = makeService();
  // The client holder has no client to hand out until the setup has succeeded, so this comes
  // before the first call.
  ASSERT_TRUE(await(core->setupCore()).has_value());

  // The slots' client carries the token: the core answers.
  const auto parsed = await(core->clientHolder().background()->parse([] {
    ncore::ParseRequest request;
    request.set_content(kDirectConfig);
    return request;
  }()));
  EXPECT_EQ(parsed.responsecode(), ncommon::OK);

  // Another token is refused, on calls and on streams alike.
  CoreClient stranger(openCoreChannel("127.0.0.1", port), "not-the-token");
  try {
    (void)await(stranger.stop(ncommon::Empty()));
    FAIL() << "the core took a foreign token";
  } catch (const GrpcError& error) {
    EXPECT_EQ(error.code(), kGrpcUnauthenticated);
  }
  // The stream is refused with the same code as the call, but the refusal has to be awaited
  // because it comes in asynchronously.
  Recorder<ncore::CoreInfoResponse> refused(stranger.coreInfoListener(ncommon::Empty()));
  ASSERT_TRUE(spinUntil([&] { return refused.error != nullptr; }));
  EXPECT_EQ(asGrpcError(refused.error)->code(), kGrpcUnauthenticated);

  // The liveness probe is open to anyone.
  HelloClient hello(openCoreChannel("127.0.0.1", port));
  // HelloClient is built from a channel alone, with no token to send, and still gets its answer.
  hello::HelloRequest request;
  request.set_name("test");
  EXPECT_EQ(await(hello.sayHello(request)).message(), "Hello test");
}

TEST_F(CoreClientTest, TheTokenIsOneHundredCharactersOfItsAlphabetKeptForTheRun) {
  const auto& token = coreSetupToken();
  ASSERT_EQ(token.size(), 100u);
  EXPECT_TRUE(std::ranges::all_of(token, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }));
  // Compares addresses: repeated calls return the same object and not merely an equal string, so
  // the token is not drawn again.
  EXPECT_EQ(&coreSetupToken(), &token);
  EXPECT_EQ(coreSetupToken(), token);
}

TEST_F(CoreClientTest, ACancelledStreamDeliversNothingMoreAndTheCoreLetsItGo) {
  setUpQuietCore();
  auto client = service()->clientHolder().background();
  Recorder<ncore::CoreInfoResponse> statuses(client->coreInfoListener(ncommon::Empty()));
  ASSERT_TRUE(statuses.waitFor([](const auto& seen) { return !seen.empty(); }));
  statuses.cancel();
  // Counted after the cancel, so what arrived before it does not matter. Starting a connection
  // then gives the core a reason to report, and the count must still not grow.
  const auto seen = statuses.values.size();
  startDirect();
  vesk::testing::spinFor(200ms);
  EXPECT_EQ(statuses.values.size(), seen);
  // A cancel is silent: the listener is told neither of a normal end nor of an error.
  EXPECT_FALSE(statuses.done);
  EXPECT_EQ(statuses.error, nullptr);
}

TEST_F(CoreClientTest, DeadlinesEndACallThatIsNotAnswered) {
  // The answer is held back for 1500 ms and the call allows 1000 ms, so the deadline passes half a
  // second before there is anything to return. The scenario is set up before the service is made.
  ScenarioFile scenario(R"({"calls": {"SelectOutbound": {"1": {"delayMs": 1500}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());
  ncore::SelectOutboundRequest request;
  request.set_grouptag("select");
  request.set_outboundtag("direct");
  try {
    (void)await(core->clientHolder().background()->selectOutbound(
        request, CoreCallOptions{.timeout = std::chrono::milliseconds(1000)}));
    FAIL() << "answered";
  } catch (const GrpcError& error) {
    EXPECT_EQ(error.codeName(), "DEADLINE_EXCEEDED");
  }
}

TEST(GrpcErrorTest, CodeNames) {
  EXPECT_EQ(grpcCodeName(0), "OK");
  EXPECT_EQ(grpcCodeName(2), "UNKNOWN");
  EXPECT_EQ(grpcCodeName(14), "UNAVAILABLE");
  EXPECT_EQ(grpcCodeName(16), "UNAUTHENTICATED");
  // Codes run from 0 to 16; numbers on either side of that range share the name of code 2.
  EXPECT_EQ(grpcCodeName(17), "UNKNOWN");
  EXPECT_EQ(grpcCodeName(-1), "UNKNOWN");
}

TEST(CoreClientHolderTest, SlotsAreEmptyUntilFilledTogether) {
  CoreClientHolder holder(1234);
  EXPECT_EQ(holder.port(), 1234);
  EXPECT_FALSE(holder.hasBackgroundCore());
  // Two empty slots do not count as sharing a client, although they are equal.
  EXPECT_FALSE(holder.slotsShareClient());
  EXPECT_THROW(holder.background(), CoreClientNotInitialized);
  // Nothing is called on this client, so it does not matter whether anything listens on the port.
  holder.setClient(std::make_shared<CoreClient>(openCoreChannel("127.0.0.1", 1), "t"));
  EXPECT_TRUE(holder.hasBackgroundCore());
  EXPECT_TRUE(holder.slotsShareClient());
  // Without an argument the holder takes its default port.
  EXPECT_EQ(CoreClientHolder().port(), 21978);
}

}  // namespace
}  // namespace vesk::core::testing
