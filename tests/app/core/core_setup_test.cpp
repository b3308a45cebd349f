// Setting the core up against the real core library on free ports.
#include <QFile>

#include "core/grpc/core_client.h"
#include "core/native/core_library.h"
#include "core_test_support.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

class CoreSetupTest : public CoreServiceTest {};

TEST_F(CoreSetupTest, NothingAnsweringSetsTheCoreUpAndOpensItsStreams) {
  auto core = makeService();
  EXPECT_FALSE(core->clientHolder().hasBackgroundCore());

  const auto result = await(core->setupCore());
  ASSERT_TRUE(result.has_value()) << result.error();

  // The library's setup ran: its greeting is logged and the core writes box.log in the folder.
  EXPECT_TRUE(logged("CoreClientHolder", "message: Hello test\n"));
  EXPECT_FALSE(logged("CoreClientHolder", "core is already started!"));
  EXPECT_TRUE(QFile::exists(dir.filePath("box.log")));
  EXPECT_TRUE(core->clientHolder().hasBackgroundCore());
  EXPECT_TRUE(core->clientHolder().slotsShareClient());
  EXPECT_TRUE(core->hasNamedStream("fgLogListener"));
  EXPECT_TRUE(core->hasNamedStream("bgStatusListener"));
  // The core reports its state at once: stopped.
  Recorder<CoreStatus> statuses(core->statusUpdates());
  ASSERT_TRUE(statuses.waitFor([](const auto& seen) { return !seen.empty(); }));
  EXPECT_EQ(statuses.values.back(), CoreStatus(CoreStopped{}));
}

TEST_F(CoreSetupTest, ACoreThatAnswersIsNotSetUpAgainButGetsNewClientsAndStreams) {
  auto first = makeService();
  ASSERT_TRUE(await(first->setupCore()).has_value());
  const auto firstClient = first->clientHolder().background();
  log.clear();

  // A second run of the same service: the probe answers, the library is not touched (a second
  // setup in this process would fail: the core runs already).
  const auto again = await(first->setupCore());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(logged("CoreClientHolder", "core is already started!"));
  EXPECT_FALSE(logged("CoreClientHolder", "message: Hello test\n"));
  EXPECT_NE(first->clientHolder().background(), firstClient);
  EXPECT_TRUE(first->clientHolder().slotsShareClient());
  EXPECT_TRUE(logged("CoreService", "status listener cancelled"));

  // Another service on the same port finds the core the same way.
  auto second = makeService();
  ASSERT_TRUE(await(second->setupCore()).has_value());
  EXPECT_EQ(countLogged("CoreClientHolder", "core is already started!"), 2);
}

TEST_F(CoreSetupTest, ConcurrentCallsShareOneRunAndALaterCallRunsAgain) {
  auto core = makeService();
  std::optional<CoreResult> firstResult;
  std::optional<CoreResult> secondResult;
  auto wait = [](QCoro::Task<CoreResult> task,
                 std::optional<CoreResult>& into) -> QCoro::Task<void> {
    into = co_await std::move(task);
  };
  wait(core->setupCore(), firstResult);
  wait(core->setupCore(), secondResult);
  ASSERT_TRUE(spinUntil([&] { return firstResult && secondResult; }));
  EXPECT_TRUE(firstResult->has_value());
  EXPECT_EQ(*firstResult, *secondResult);
  EXPECT_EQ(countLogged("CoreClientHolder", "message: Hello test\n"), 1);
  EXPECT_EQ(countLogged("CoreClientHolder", "core is already started!"), 0);

  ASSERT_TRUE(await(core->setupCore()).has_value());
  EXPECT_EQ(countLogged("CoreClientHolder", "core is already started!"), 1);
}

TEST_F(CoreSetupTest, AnotherProgramOnThePortFailsSetUpAndLeavesNothingBehind) {
  // Something that is not the core holds the port: the probe fails, setup cannot listen.
  PortSquatter squatter;
  auto core = makeService(squatter.port());
  Recorder<CoreStatus> statuses(core->statusUpdates());

  const auto result = await(core->setupCore());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "another program holds the core's port");
  spinFor(100ms);
  EXPECT_TRUE(statuses.values.empty());
  EXPECT_FALSE(core->clientHolder().hasBackgroundCore());
  EXPECT_FALSE(core->hasNamedStream("fgLogListener"));
  EXPECT_THROW(core->clientHolder().foreground(), CoreClientNotInitialized);
}

TEST_F(CoreSetupTest, SomethingSilentOnThePortDoesNotHoldSetUp) {
  // It takes the connection and never speaks: the probe gives up and set-up reports the port.
  SilentListener silent;
  auto core = makeService(silent.port());
  const auto result = await(core->setupCore(), 15s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "another program holds the core's port");
}

// A program that took the core's port before the app answers the probe as a core would. The core
// runs in the app's process, so one this process did not set up is foreign: it gets no token, no
// stream and no configuration, whatever the app is asked to do next.
TEST_F(CoreSetupTest, ACoreThisProcessDidNotSetUpGetsNothing) {
  ForeignCore foreign;
  auto core = makeService(foreign.port());
  const auto result = await(core->setupCore());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "another program holds the core's port");
  EXPECT_FALSE(logged("CoreClientHolder", "core is already started!"));
  EXPECT_FALSE(core->clientHolder().hasBackgroundCore());

  // A start and an options change after it: both need a core, and none is set up.
  (void)await(core->startCoreTask(kDirectConfig, "Home", true));
  try {
    (void)await(core->changeOptionsTask(quietOptions()));
  } catch (const std::exception&) {
    // an unreachable core after its one restart: that is the point
  }
  spinFor(200ms);

  // It was asked (the probe carries nothing), so it would have seen anything sent.
  EXPECT_FALSE(foreign.calls().empty());
  for (const auto& call : foreign.calls()) {
    EXPECT_EQ(call.method, "/hello.Hello/SayHello") << "the app called " << call.method;
    EXPECT_FALSE(call.metadata.contains("authorization")) << call.method;
    for (const auto& [key, value] : call.metadata)
      EXPECT_EQ(value.find(coreSetupToken()), std::string::npos) << key;
  }
}

TEST_F(CoreSetupTest, MissingLibraryFailsTheRunWithTheLoadersText) {
  QTemporaryDir empty;
  setCoreLibraryFolder(empty.path());
  auto core = makeService();
  const auto result = await(core->setupCore());
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find(empty.path().toStdString() + "/libvesk-core.so"), std::string::npos)
      << result.error();
  EXPECT_FALSE(core->clientHolder().hasBackgroundCore());
}

TEST_F(CoreSetupTest, LibraryWithoutSetupFailsTheRun) {
  setCoreLibraryFolder(VESK_FIXTURE_CORE_WITHOUT_SETUP);
  auto core = makeService();
  const auto result = await(core->setupCore());
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("setup"), std::string::npos) << result.error();
}

TEST_F(CoreSetupTest, OneSpaceFromSetupIsAFailureOfThatSpace) {
  setCoreLibraryFolder(VESK_FIXTURE_CORE_SCRIPTED);
  qputenv("VESK_FIXTURE_SETUP_ANSWER", " ");
  auto core = makeService();
  const auto result = await(core->setupCore());
  qunsetenv("VESK_FIXTURE_SETUP_ANSWER");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), " ");
}

TEST_F(CoreSetupTest, ACoreThatDiesIsSetUpAgainByTheNextRun) {
  // The core goes away, as a crashed core would, when it is first asked to stop.
  ScenarioFile scenario(R"({"calls": {"Stop": {"1": {"shutdown": true}}}})");
  setUpQuietCore();
  scenario.clear();
  auto core = service();
  const auto before = core->clientHolder().background();

  (void)await(core->stopCore());
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));
  ASSERT_TRUE(waitUntilCoreGone(port));
  // The streams end with the core; neither crashes nor stays half-open.
  ASSERT_TRUE(spinUntil([&] {
    return !core->hasNamedStream("fgLogListener") && !core->hasNamedStream("bgStatusListener");
  }));

  log.clear();
  const auto again = await(core->setupCore());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(logged("CoreClientHolder", "message: Hello test\n"));
  EXPECT_NE(core->clientHolder().background(), before);
  startDirect();
}

}  // namespace
}  // namespace vesk::core::testing
