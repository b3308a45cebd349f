// Applying the VPN options to the core, with one restart of the local core when it is gone.
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core_test_support.h"

namespace vesk::core::testing {
namespace {

using foundation::LogLevel;
using vesk::testing::await;

// Checks how changeOptionsTask brings the VPN options to the core. It sends them to the foreground
// first and then to the background, so a complete apply uses two ChangeNimbrelSettings calls; that
// is how the scripts' call numbers are to be read. If the foreground cannot be reached, the
// service sets the core up and repeats the send once. Other refusals come back as a failed result
// or as a GrpcError, and some background errors are only logged.
class CoreOptionsApplyTest : public CoreServiceTest {
 protected:
  // This line is the tests' evidence that the restart path was taken, or, when it is absent, that
  // an error passed without one. Its text has to match the service's word for word.
  bool warnedRestart() const {
    return logged("CoreService", "the local core was unreachable; restarting it and retrying once");
  }
};

TEST_F(CoreOptionsApplyTest, OptionsAreAppliedBeforeTheStartAndUsedByIt) {
  ASSERT_TRUE(await(makeService()->setupCore()).has_value());
  auto core = service();
  PortSquatter occupied;
  // The core takes the mixed port from the applied options: a taken port refuses the start.
  auto options = quietOptions();
  options.mixedPort = occupied.port();
  ASSERT_TRUE(await(core->changeOptionsTask(options)).has_value());
  EXPECT_TRUE(logged("CoreService", "changing options"));
  EXPECT_FALSE(await(core->startCoreTask(kDirectConfig, "Home", false)).has_value());

  // The port is still taken at this point. The start below can only succeed because the second
  // apply replaced the port of the first.
  ASSERT_TRUE(await(core->changeOptionsTask(quietOptions())).has_value());
  startDirect();
}

TEST_F(CoreOptionsApplyTest, NoCoreYetIsSetUpOnceAndTheSendRetried) {
  auto core = makeService();
  // No set-up has run: the client slot is empty, which counts as unreachable.
  const auto result = await(core->changeOptionsTask(quietOptions()));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(warnedRestart());
  // The core's answer to its greeting shows that a core was really set up, beyond the warning that
  // it would be.
  EXPECT_TRUE(logged("CoreClientHolder", "message: Hello test\n"));
  startDirect();
}

TEST_F(CoreOptionsApplyTest, AKilledCoreIsSetUpAgainAndTheSecondSendAnswers) {
  ScenarioFile scenario(R"({"calls": {"Stop": {"1": {"shutdown": true}}}})");
  setUpQuietCore();
  // The running core already has its script, so the Stop below still shuts it down. Clearing the
  // file is for the core that the restart sets up, which should not inherit the shutdown.
  scenario.clear();
  auto core = service();
  (void)await(core->stopCore());
  // The options must not go out while the old core can still answer, or the send would succeed and
  // no restart would be needed.
  ASSERT_TRUE(waitUntilCoreGone(port));
  log.clear();

  const auto result = await(core->changeOptionsTask(quietOptions()));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(warnedRestart());
  const auto warning = std::ranges::find_if(log.records(), [](const auto& r) {
    return r.message == "the local core was unreachable; restarting it and retrying once";
  });
  ASSERT_NE(warning, log.records().end());
  // The warning carries the error of the first send, so the log keeps the cause even though the
  // retry succeeds.
  EXPECT_TRUE(warning->error && warning->error->find("code: 14") != std::string::npos);
  EXPECT_TRUE(logged("CoreClientHolder", "message: Hello test\n"));
  startDirect();
}

TEST_F(CoreOptionsApplyTest, ACoreThatStaysUnreachableGivesForegroundCoreUnreachable) {
  // The star covers each call of this method, so the retry fails like the first send. The set-up
  // itself is not scripted and works.
  ScenarioFile scenario(R"({"calls": {"ChangeNimbrelSettings": {"*": {
      "status": {"code": 14, "message": "core is busy elsewhere"}}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());
  log.clear();

  const auto result = await(core->changeOptionsTask(quietOptions()));
  ASSERT_FALSE(result.has_value());
  // The restart had nothing to report, so the text is the general one followed by the core's
  // message. The log record below keeps that message alone as its error.
  EXPECT_EQ(result.error(),
            "cannot reach the local core to apply settings: core is busy elsewhere");
  EXPECT_TRUE(warnedRestart());
  // The restart found the core answering, so it was not set up again.
  EXPECT_TRUE(logged("CoreClientHolder", "core is already started!"));
  const auto error = std::ranges::find_if(
      log.records(), [](const auto& r) { return r.message == "foreground core is unreachable"; });
  ASSERT_NE(error, log.records().end());
  EXPECT_EQ(error->level, LogLevel::error);
  EXPECT_EQ(error->error, "core is busy elsewhere");
}

TEST_F(CoreOptionsApplyTest, ARestartThatFailsGivesItsTextAsTheFailure) {
  PortSquatter squatter;
  // The service is given a port that another socket holds, so it is the restart that fails. Its
  // reason then replaces the general "cannot reach the local core" text.
  auto core = makeService(squatter.port());
  const auto result = await(core->changeOptionsTask(quietOptions()));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "core did not start: another program holds the core's port");
}

TEST_F(CoreOptionsApplyTest, ARefusalOfTheForegroundSendFailsWithoutTheBackgroundSend) {
  // The refusal is an ordinary answer, not a gRPC error: the core was reached, so a restart could
  // not help and none is tried.
  ScenarioFile scenario(R"({"calls": {"ChangeNimbrelSettings": {"1": {"answer": {
      "messageType": "ERROR_PARSING_CONFIG", "message": "options are not an object"}}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());
  const auto result = await(core->changeOptionsTask(quietOptions()));
  EXPECT_EQ(result, CoreResult(std::unexpected("ERROR_PARSING_CONFIG options are not an object")));
  EXPECT_FALSE(warnedRestart());
  // The core saw one send only: the next one is its call 2, which runs normally.
  const auto next = await(core->changeOptionsTask(quietOptions()));
  EXPECT_TRUE(next.has_value());
}

TEST_F(CoreOptionsApplyTest, BackgroundRefusalsOfNotStartedAndLockedAreTolerated) {
  // Three applies make six calls, and the even ones are the background sends. Code 16 is logged
  // and passed over, code 14 becomes a debug line, and code 13 is not tolerated and reaches the
  // caller as an exception.
  ScenarioFile scenario(R"({"calls": {"ChangeNimbrelSettings": {
      "2": {"status": {"code": 16, "message": "settings are locked"}},
      "4": {"status": {"code": 14, "message": "not listening"}},
      "6": {"status": {"code": 13, "message": "broken"}}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());

  EXPECT_TRUE(await(core->changeOptionsTask(quietOptions())).has_value());
  EXPECT_TRUE(logged("CoreService",
                     "background core rejected the settings apply, continuing: settings are "
                     "locked"));
  EXPECT_TRUE(await(core->changeOptionsTask(quietOptions())).has_value());
  EXPECT_TRUE(std::ranges::any_of(log.records(), [](const auto& r) {
    return r.level == LogLevel::debug &&
           r.message.starts_with("background core is not started yet! gRPC Error (code: 14");
  }));
  // The foreground send, call 5, has already succeeded at this point, so an exception here does
  // not mean that the options were applied nowhere.
  EXPECT_THROW(static_cast<void>(await(core->changeOptionsTask(quietOptions()))), GrpcError);
}

TEST_F(CoreOptionsApplyTest, ForegroundErrorsOtherThanUnreachablePassOnWithoutARestart) {
  // Code 16 on call 1, the foreground send, is thrown, while the test above tolerates the same
  // code from the background.
  ScenarioFile scenario(R"({"calls": {"ChangeNimbrelSettings": {
      "1": {"status": {"code": 16, "message": "wrong token"}}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());
  try {
    (void)await(core->changeOptionsTask(quietOptions()));
    // Reached only if nothing was thrown. The try block is used so that the code of the caught
    // error can be checked too.
    FAIL() << "no error";
  } catch (const GrpcError& error) {
    EXPECT_EQ(error.code(), 16);
  }
  EXPECT_FALSE(warnedRestart());
}

TEST(ForegroundCoreUnreachableTest, TextFormAndDescription) {
  // The second argument is the restart's failure. Without one the text says "heal: ok" and
  // describeUnreachable gives the caller's fallback; with one, the fallback is ignored in favour
  // of "core did not start: " and the reason.
  const ForegroundCoreUnreachable healed(std::make_exception_ptr(GrpcError(14, "gone")),
                                         std::nullopt);
  EXPECT_STREQ(healed.what(),
               "ForegroundCoreUnreachable(gRPC Error (code: 14, codeName: UNAVAILABLE, message: "
               "gone), heal: ok)");
  EXPECT_EQ(describeUnreachable(healed, "fallback"), "fallback");
  const ForegroundCoreUnreachable failed(std::make_exception_ptr(std::runtime_error("x")),
                                         "no library");
  EXPECT_STREQ(failed.what(), "ForegroundCoreUnreachable(x, heal: no library)");
  EXPECT_EQ(describeUnreachable(failed, "fallback"), "core did not start: no library");
  // An exception that is not a GrpcError counts as unreachable, which covers the empty client slot
  // before a set-up. Among gRPC errors 14 counts and 2 does not, whatever their message.
  EXPECT_TRUE(isCoreUnreachable(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_TRUE(isCoreUnreachable(std::make_exception_ptr(GrpcError(14, ""))));
  EXPECT_FALSE(isCoreUnreachable(std::make_exception_ptr(GrpcError(2, ""))));
}

}  // namespace
}  // namespace vesk::core::testing
