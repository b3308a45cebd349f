// Start, stop, restart and the status stream against the real core library.
#include "core/grpc/core_client.h"
#include "core/service/core_restart_signal.h"
#include "core_test_support.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

// Drives the service and the real core library through start, restart and stop, and checks two
// things side by side: the result a call returns and the statuses published around it. Where the
// core has to misbehave, a ScenarioFile is put in place before the core is set up; it names a call
// and its number, counted from 1, and says what that call does. The service turns such answers,
// gRPC errors and stream messages into a CoreStatus and a failure. Recorders are attached before
// the action whose statuses they have to catch. The restart signal is compared with a value read
// beforehand.
class CoreLifecycleTest : public CoreServiceTest {
 protected:
  // Needs a container in the list, as front() of an empty one is undefined; the tests here call it
  // after setUpQuietCore. The number means nothing by itself, so callers keep an earlier reading
  // and check the difference.
  int restartSignal() { return containers.front()->read(coreRestartSignalProvider); }
};

TEST_F(CoreLifecycleTest, StartFollowsTheStatusStreamToStartedThenStopAndRestart) {
  setUpQuietCore();
  auto core = service();
  // Attached before the start, because the starting status is short-lived and a later watcher
  // could find the core already started.
  Recorder<CoreStatus> statuses(core->watchStatus());
  const int signalBefore = restartSignal();

  const auto started = await(core->startCoreTask(kDirectConfig, "Home", true));
  ASSERT_TRUE(started.has_value()) << foundation::textOf(started.error());
  // A start raises the signal by one. The same expectation after the restart below shows that
  // restartCore does not raise it again.
  EXPECT_EQ(restartSignal(), signalBefore + 1);
  ASSERT_TRUE(statuses.waitFor([](const auto& seen) { return isStarted(seen.back()); }));
  // Searches the whole record instead of its last entry: the wait above has just made sure that
  // the last entry is started.
  EXPECT_NE(std::ranges::find(statuses.values, CoreStatus(CoreStarting{})), statuses.values.end());
  EXPECT_TRUE(logged("CoreService", "starting"));

  const auto restarted = await(core->restartCore(kDirectConfig, "Home", true));
  EXPECT_TRUE(restarted.has_value()) << restarted.error();
  EXPECT_TRUE(logged("CoreService", "restarting"));
  // The core goes through stopping and starting and is started again.
  ASSERT_TRUE(statuses.waitFor([](const auto& seen) {
    // The record already ends in started from the first start, so checking the last entry alone
    // would pass before the restart had done anything. A stopping status somewhere in the list
    // shows that the restart's own statuses have arrived.
    return std::ranges::find(seen, CoreStatus(CoreStopping{})) != seen.end() &&
           isStarted(seen.back());
  }));
  EXPECT_EQ(restartSignal(), signalBefore + 1);

  const auto stopped = await(core->stopCore());
  EXPECT_TRUE(stopped.has_value()) << stopped.error();
  // Read without a wait: the status is already stopped by the time stopCore gives its result. The
  // recorder is given time below, since it gets its copy through the stream.
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));
  ASSERT_TRUE(
      statuses.waitFor([](const auto& seen) { return seen.back() == CoreStatus(CoreStopped{}); }));
  // The provider of the status follows what the service publishes.
  auto& container = *containers.front();
  // The provider may have no value yet, and requireValue on the next line needs one, so the loop
  // spins until it is there.
  ASSERT_TRUE(spinUntil([&] { return container.read(coreStatusProvider).hasValue(); }));
  EXPECT_EQ(container.read(coreStatusProvider).requireValue(), CoreStatus(CoreStopped{}));
}

// The second start goes to a core that is already running. It has to come back as a success and
// leave the status at started, not at the starting that a start sets first.
TEST_F(CoreLifecycleTest, StartOfAStartedCoreIsSuccessAndStartedAtOnce) {
  setUpQuietCore();
  startDirect();
  auto core = service();
  const auto again = await(core->startCoreTask(kDirectConfig, "Home", true));
  ASSERT_TRUE(again.has_value());
  // Not left at starting waiting for a state change that need not come.
  EXPECT_TRUE(isStarted(core->status()));
  // Gives a late stream message 200 ms to arrive, so that a status that is right only for a moment
  // is caught by the second check.
  spinFor(200ms);
  EXPECT_TRUE(isStarted(core->status()));
}

// One row of the refusal table. The answer is pasted into the scenario as it stands, so it must be
// a complete JSON object, and the name becomes part of the test's name, so it must be unique and
// made of characters GoogleTest accepts there.
struct Refusal {
  std::string name;
  std::string answer;  // the scripted answer of Start (protobuf JSON)
  CoreStatus status;
  ConnectionFailure failure;
};

class CoreRefusalTest : public CoreLifecycleTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CoreRefusalTest, ARefusedStartStopsWithItsAlertAndFailure) {
  // The text opens four objects before the answer (the root, calls, Start and 1), and the four
  // braces appended after it close them. The answer goes in without quotes because it is an
  // object, not a string.
  ScenarioFile scenario(R"({"calls": {"Start": {"1": {"answer": )" + GetParam().answer + "}}}}");
  setUpQuietCore();
  auto core = service();
  const int signalBefore = restartSignal();
  const auto result = await(core->startCoreTask(kDirectConfig, "Home", false));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().failure);
  EXPECT_EQ(core->status(), GetParam().status);
  // A refused start raises the signal just as a successful one does, so a listener cannot take the
  // signal as proof that the core runs.
  EXPECT_EQ(restartSignal(), signalBefore + 1);
}

// The expected texts are built as "failed to start core", then the answer's messageType, then its
// message. For the first row that is START_SERVICE followed by "VPN permission denied". The status
// and the failure of a row share this text.
const std::string kDeniedText = "failed to start core START_SERVICE VPN permission denied";
const std::string kRefusedText = "failed to start core START_SERVICE the service did not start";
const std::string kConfigText = "failed to start core ERROR_PARSING_CONFIG bad json";

// Denied and Refused have the same state and messageType, so the message alone decides between the
// permission alert and startFailed. Only the permission case gets its own failure type; the other
// two become ConnectionUnexpected with "startFailed - " in front. ERROR_PARSING_CONFIG gives
// startFailed here, as the answer to Start, while the same type on the status stream gives
// emptyConfiguration, as the mapping test below shows.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CoreRefusalTest,
    ::testing::Values(Refusal{"Denied",
                              R"({"coreState": "STOPPED", "messageType": "START_SERVICE",
                    "message": "VPN permission denied"})",
                              CoreStopped{CoreAlert::requestVPNPermission, kDeniedText},
                              ConnectionMissingVpnPermission{kDeniedText}},
                      Refusal{"Refused",
                              R"({"coreState": "STOPPED", "messageType": "START_SERVICE",
                    "message": "the service did not start"})",
                              CoreStopped{CoreAlert::startFailed, kRefusedText},
                              ConnectionUnexpected{"startFailed - " + kRefusedText, std::nullopt}},
                      Refusal{"BadConfig",
                              R"({"coreState": "STOPPED", "messageType": "ERROR_PARSING_CONFIG",
                    "message": "bad json"})",
                              CoreStopped{CoreAlert::startFailed, kConfigText},
                              ConnectionUnexpected{"startFailed - " + kConfigText, std::nullopt}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreLifecycleTest, AStartTheCoreRefusesForItsMixedPortStopsWithTheCoresOwnReason) {
  // Holds a port for the length of the test, so the core's attempt to listen on it as its mixed
  // port fails for real, with no scripted answer.
  PortSquatter busy;
  ASSERT_TRUE(await(makeService()->setupCore()).has_value());
  auto options = quietOptions();
  // The port reaches the core with the options, so they have to be applied before the start that
  // is meant to fail on it.
  options.mixedPort = busy.port();
  ASSERT_TRUE(await(service()->changeOptionsTask(options)).has_value());

  Recorder<CoreStatus> statuses(service()->statusUpdates());
  const auto result = await(service()->startCoreTask(kDirectConfig, "Home", false));
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<ConnectionUnexpected>(result.error()));
  EXPECT_TRUE(std::get<ConnectionUnexpected>(result.error())
                  .error->starts_with("startFailed - failed to start core START_SERVICE cannot "
                                      "listen on the mixed port"));
  // The core also says so on its status stream, before or after its answer: both statuses are
  // published and the last one is a stop with an alert.
  auto alertOf = [](const CoreStatus& status) {
    // Gives nullopt both for a status that is not a stop and for a stop without an alert.
    // Comparing the result with an alert is therefore false in both cases and needs no check of
    // its own.
    const auto* stopped = std::get_if<CoreStopped>(&status);
    return stopped ? stopped->alert : std::nullopt;
  };
  // The answer to Start becomes startFailed and the message on the stream becomes startService.
  // They travel on separate calls and may come in either order, so the wait asks for both anywhere
  // in the record.
  ASSERT_TRUE(statuses.waitFor([&](const auto& seen) {
    return std::ranges::any_of(
               seen, [&](const auto& s) { return alertOf(s) == CoreAlert::startService; }) &&
           std::ranges::any_of(seen,
                               [&](const auto& s) { return alertOf(s) == CoreAlert::startFailed; });
  }));
  // Which of the two alerts is published last depends on that order, so the check asks for some
  // alert and does not name one.
  EXPECT_TRUE(alertOf(service()->status()).has_value());
}

TEST_F(CoreLifecycleTest, StartWhenNothingListensFailsAsNotStartedAndEndsStopped) {
  // Applying the options sends them twice, to the foreground and then to the background. Call 2 is
  // thus the last step of the set-up, and the core goes away only after the service has working
  // clients.
  ScenarioFile scenario(R"({"calls": {"ChangeNimbrelSettings": {"2": {"shutdown": true}}}})");
  setUpQuietCore();
  scenario.clear();
  auto core = service();
  // The second settings send (the background one) took the core down.
  ASSERT_TRUE(waitUntilCoreGone(port));
  // Drops the lines of the set-up, so the error searched for below can only come from this start.
  log.clear();
  const int signalBefore = restartSignal();

  const auto result = await(core->startCoreTask(kDirectConfig, "Home", false));
  ASSERT_FALSE(result.has_value());
  // The caller gets this fixed text. The gRPC error behind it, with code 14 (UNAVAILABLE), goes to
  // the log only, which is why the log is checked separately.
  EXPECT_EQ(result.error(),
            ConnectionFailure(ConnectionUnexpected{"background core is not started yet!", {}}));
  EXPECT_EQ(restartSignal(), signalBefore + 1);
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));
  const auto errors = log.lines(foundation::LogLevel::error);
  EXPECT_TRUE(std::ranges::any_of(errors, [](const std::string& line) {
    return line.starts_with("CoreService: failed to start bg core: gRPC Error (code: 14");
  }));

  // Stop finds nothing either: that is a stopped core.
  const auto stopped = await(core->stopCore());
  // An unreachable core counts as success for stop, because the state asked for already holds.
  // Restart treats the same situation as a failure.
  EXPECT_TRUE(stopped.has_value());
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));

  // Restart finds nothing: that is a failure, not a restart.
  const auto restarted = await(core->restartCore(kDirectConfig, "Home", false));
  ASSERT_FALSE(restarted.has_value());
}

// Code 13 means the core was reached and failed, unlike code 14 above. The result then carries a
// general text, and the core's "core panicked" does not appear in it.
TEST_F(CoreLifecycleTest, AStartTheCoreFailsWithAnotherCodeIsAFailedStart) {
  ScenarioFile scenario(R"({"calls": {"Start": {"1": {"status": {"code": 13,
      "message": "core panicked"}}}}})");
  setUpQuietCore();
  auto core = service();
  const int signalBefore = restartSignal();
  const auto result = await(core->startCoreTask(kDirectConfig, "Home", false));
  EXPECT_EQ(result, StartResult(std::unexpected(
                        ConnectionUnexpected{"failed to start background core", std::nullopt})));
  EXPECT_EQ(restartSignal(), signalBefore + 1);
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));
}

// With no setupCore there is no client to call at all. That gives a different text from a client
// whose core has gone, "background core is not started yet!", and it comes back as a value so the
// caller needs no catch.
TEST_F(CoreLifecycleTest, StartBeforeAnySetUpIsAFailureNotAnException) {
  auto core = makeService();
  const auto result = await(core->startCoreTask(kDirectConfig, "Home", false));
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<ConnectionUnexpected>(result.error()));
  EXPECT_EQ(std::get<ConnectionUnexpected>(result.error()).error,
            "the background core client is not initialised");
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));
}

TEST_F(CoreLifecycleTest, RestartRefusalAndResetGiveTheirOutcomes) {
  // Calls 2 and 3 both fail with code 2, so the code cannot tell them apart. The text does:
  // "HTTP/2 error: stream reset" is a connection that broke during the restart and counts as
  // success, while "core panicked" is a failure passed on word for word. Call 1 is answered, and
  // its type and message are joined with a space.
  ScenarioFile scenario(R"({"calls": {"Restart": {
      "1": {"answer": {"coreState": "STOPPED", "messageType": "ERROR_BUILDING_CONFIG",
                       "message": "no outbounds"}},
      "2": {"status": {"code": 2, "message": "HTTP/2 error: stream reset"}},
      "3": {"status": {"code": 2, "message": "core panicked"}}}}})");
  setUpQuietCore();
  auto core = service();
  EXPECT_EQ(await(core->restartCore(kDirectConfig, "Home", true)),
            CoreResult(std::unexpected("ERROR_BUILDING_CONFIG no outbounds")));
  EXPECT_TRUE(await(core->restartCore(kDirectConfig, "Home", true)).has_value());
  EXPECT_EQ(await(core->restartCore(kDirectConfig, "Home", true)),
            CoreResult(std::unexpected("core panicked")));
}

TEST_F(CoreLifecycleTest, StopFailuresOfTheCoreAreReportedAndTheStatusIsStoppedAnyway) {
  // Stop draws the same line as restart between two errors of code 2: the panic is reported, the
  // reset connection is a success. In the first case the status still becomes stopped, so a failed
  // result does not mean the status stays at started.
  ScenarioFile scenario(R"({"calls": {"Stop": {
      "1": {"status": {"code": 2, "message": "core panicked"}},
      "2": {"status": {"code": 2, "message": "HTTP/2 error: connection reset"}}}}})");
  setUpQuietCore();
  startDirect();
  auto core = service();
  EXPECT_EQ(await(core->stopCore()), CoreResult(std::unexpected("core panicked")));
  EXPECT_EQ(core->status(), CoreStatus(CoreStopped{}));
  EXPECT_TRUE(await(core->stopCore()).has_value());
}

// Each status message as the core can send it, and the status it becomes.
TEST_F(CoreLifecycleTest, EveryCoreMessageMapsToItsStatus) {
  // Holds 19 messages that map to a status and a last one, state 7, that does not. An unknown
  // messageType such as 99 is still mapped, whereas an unknown state ends the subscription. With
  // "hold" the core keeps the stream open, so it is the service that closes it.
  ScenarioFile scenario(R"({"calls": {"CoreInfoListener": {"2": {"messages": [
      {"coreState": "STARTING"},
      {"coreState": "STARTED"},
      {"coreState": "STOPPING"},
      {"coreState": "STOPPED"},
      {"coreState": "STOPPED", "messageType": "ALREADY_STOPPED", "message": "a"},
      {"coreState": "STOPPED", "messageType": "START_COMMAND_SERVER", "message": "b"},
      {"coreState": "STOPPED", "messageType": "CREATE_SERVICE", "message": "c"},
      {"coreState": "STOPPED", "messageType": "START_SERVICE", "message": "d"},
      {"coreState": "STOPPED", "messageType": "UNEXPECTED_ERROR", "message": "e"},
      {"coreState": "STOPPED", "messageType": "INSTANCE_NOT_STOPPED", "message": "f"},
      {"coreState": "STOPPED", "messageType": "INSTANCE_NOT_STARTED", "message": "g"},
      {"coreState": "STOPPED", "messageType": "INSTANCE_NOT_FOUND", "message": "h"},
      {"coreState": "STOPPED", "messageType": "ALREADY_STARTED", "message": "i"},
      {"coreState": "STOPPED", "messageType": "EMPTY_CONFIGURATION", "message": "j"},
      {"coreState": "STOPPED", "messageType": "ERROR_BUILDING_CONFIG", "message": "k"},
      {"coreState": "STOPPED", "messageType": "ERROR_PARSING_CONFIG", "message": "l"},
      {"coreState": "STOPPED", "messageType": "ERROR_READING_CONFIG", "message": "m"},
      {"coreState": "STOPPED", "messageType": "ERROR_EXTENSION", "message": "n"},
      {"coreState": "STOPPED", "messageType": 99, "message": "o"},
      {"coreState": 7}
    ], "end": "hold"}}}})");
  setUpQuietCore();
  auto core = service();
  Recorder<CoreStatus> statuses(core->watchStatus());
  // State 7 is the last message, so once the stream's name is gone the 19 before it have been
  // handled. The short spin afterwards lets the recorder receive what is still queued.
  ASSERT_TRUE(spinUntil([&] { return !core->hasNamedStream("bgStatusListener"); }));
  spinFor(50ms);

  using A = CoreAlert;
  // The messages a to o show the groups. ALREADY_STOPPED keeps its text but has no alert,
  // START_COMMAND_SERVER and CREATE_SERVICE have alerts of their own, d to i share startService,
  // and j to o share emptyConfiguration, the unknown 99 among them.
  const std::vector<CoreStatus> expected{CoreStarting{},
                                         CoreStarted{},
                                         CoreStopping{},
                                         CoreStopped{},
                                         CoreStopped{std::nullopt, "a"},
                                         CoreStopped{A::startCommandServer, "b"},
                                         CoreStopped{A::createService, "c"},
                                         CoreStopped{A::startService, "d"},
                                         CoreStopped{A::startService, "e"},
                                         CoreStopped{A::startService, "f"},
                                         CoreStopped{A::startService, "g"},
                                         CoreStopped{A::startService, "h"},
                                         CoreStopped{A::startService, "i"},
                                         CoreStopped{A::emptyConfiguration, "j"},
                                         CoreStopped{A::emptyConfiguration, "k"},
                                         CoreStopped{A::emptyConfiguration, "l"},
                                         CoreStopped{A::emptyConfiguration, "m"},
                                         CoreStopped{A::emptyConfiguration, "n"},
                                         CoreStopped{A::emptyConfiguration, "o"}};
  // The watcher first sees the latest status published before it listened.
  ASSERT_GE(statuses.values.size(), expected.size());
  // Compares the last 19 entries only, as the record may begin with an older status. The size
  // check above has to come first: with fewer entries this iterator would lie before the beginning
  // of the vector.
  const std::vector<CoreStatus> tail(statuses.values.end() - static_cast<long>(expected.size()),
                                     statuses.values.end());
  EXPECT_EQ(tail, expected);
  // The state outside 0 to 3 ends the subscription; the status keeps its last value.
  EXPECT_EQ(core->status(), expected.back());
  EXPECT_TRUE(logged("CoreService",
                     "Stream error in bgStatusListener: unexpected status "
                     "[coreState: 7\n]"));
  // The bad state ends the service's own subscription to the core; those who watch the status get
  // no error from it.
  EXPECT_TRUE(statuses.error == nullptr);
}

TEST_F(CoreLifecycleTest, WhileAStartIsUnderWayAPlainStopIsDroppedAndAnAlertApplied) {
  // The delay of 1500 ms keeps the start pending while the stream delivers its two stops 400 ms
  // apart. Shortening it below the time those messages take would let the start finish first and
  // leave nothing to test.
  ScenarioFile scenario(R"({"calls": {
      "Start": {"1": {"delayMs": 1500}},
      "CoreInfoListener": {"2": {"messages": [
          {"coreState": "STOPPED"},
          {"coreState": "STOPPED", "messageType": "START_SERVICE", "message": "no tun"}],
        "intervalMs": 400, "end": "hold"}}}})");
  setUpQuietCore();
  auto core = service();
  std::optional<StartResult> result;
  // The service is passed by value, so the coroutine's frame holds a share of it while it is
  // suspended. The result is only a reference, so it must outlive the coroutine; the test waits
  // for it to be filled before it returns.
  auto run = [](std::shared_ptr<CoreService> core,
                std::optional<StartResult>& into) -> QCoro::Task<void> {
    StartResult outcome = co_await core->startCoreTask(kDirectConfig, "Home", false);
    into = outcome;
  };
  // A QCoro task runs at once up to its first suspension, so the status is already starting when
  // the next line reads it.
  run(core, result);
  ASSERT_EQ(core->status(), CoreStatus(CoreStarting{}));
  // Attached only now that the status is starting. An earlier recorder could have taken in the
  // plain stopped status from before the start and spoiled the count of zero below.
  Recorder<CoreStatus> statuses(core->watchStatus());

  ASSERT_TRUE(spinUntil([&] {
    return core->status() == CoreStatus(CoreStopped{CoreAlert::startService, "no tun"});
  }));
  EXPECT_TRUE(logged("CoreService", "not yet started; a start is under way"));
  // Equality covers the alert and the text too, so the stop with "no tun" is not counted here;
  // only the dropped plain stop would be.
  EXPECT_EQ(std::ranges::count(statuses.values, CoreStatus(CoreStopped{})), 0);
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  // The alert changed the status but did not cancel the call: Start is merely delayed in the
  // script, so its answer still arrives as a success.
  EXPECT_TRUE(result->has_value());
}

TEST_F(CoreLifecycleTest, AStatusStreamThatEndsWhileStartedLeavesTheCoreStopped) {
  ScenarioFile scenario(R"({"calls": {"CoreInfoListener": {"2": {"pass": 1, "end": "ok"}}}})");
  setUpQuietCore();
  startDirect();
  auto core = service();
  Recorder<CoreStatus> statuses(core->watchStatus());
  // The emptiness test must come first, as back() of an empty vector is undefined. The status
  // waited for has neither alert nor text: a stream that ends without an error is taken as an
  // ordinary stop, although nobody called stopCore.
  ASSERT_TRUE(statuses.waitFor(
      [](const auto& seen) { return !seen.empty() && seen.back() == CoreStatus(CoreStopped{}); }));
  EXPECT_TRUE(logged("CoreService", "status listener completed"));
  EXPECT_FALSE(core->hasNamedStream("bgStatusListener"));
}

}  // namespace
}  // namespace vesk::core::testing
