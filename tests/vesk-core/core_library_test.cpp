// The library as the app meets it: set-up, the token, the liveness probe, the exports.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include <QProcess>

#include <nlohmann/json.hpp>

#include "core_test_support.h"

namespace vesk::standin_core::testing {
namespace {

// Adds nothing to the fixture but a name for this group of tests. Some tests call launch() for a
// running core; others call core.setup themselves to look at its answer.
class CoreLibraryTest : public CoreFixture {};

TEST_F(CoreLibraryTest, SetupListensAndTheLivenessProbeAnswers) {
  launch();
  std::string greeting;
  ASSERT_TRUE(connection->hello(&greeting).ok());
  EXPECT_EQ(greeting, "Hello test");
  // The log is read without waiting, so the line has to be in the file by the time the probe has
  // been answered.
  EXPECT_NE(readFile(data.path() / "box.log").find("core listening on [" + address() + "]"),
            std::string::npos);
}

// Sends every credential through one unary and one streaming call, since the token check has to
// cover both kinds.
TEST_F(CoreLibraryTest, CoreCallsNeedTheSetupToken) {
  launch();
  struct Case {
    const char* name;
    std::optional<std::string> authorization;
    grpc::StatusCode expected;
  };
  // Only the exact text "Bearer " plus the token passes. The row with a tail would get through if
  // the core compared just the beginning, and the row without a scheme if it merely searched for
  // the token.
  const Case cases[] = {
      {"no metadata", std::nullopt, grpc::StatusCode::UNAUTHENTICATED},
      {"wrong token", "Bearer " + randomToken(), grpc::StatusCode::UNAUTHENTICATED},
      {"token without scheme", token, grpc::StatusCode::UNAUTHENTICATED},
      {"other scheme", "Basic " + token, grpc::StatusCode::UNAUTHENTICATED},
      {"token with a tail", "Bearer " + token + "x", grpc::StatusCode::UNAUTHENTICATED},
      {"right token", "Bearer " + token, grpc::StatusCode::OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A ClientContext serves a single call, so each row needs one here and another for the stream.
    grpc::ClientContext unary;
    if (c.authorization) unary.AddMetadata("authorization", *c.authorization);
    ncore::ParseResponse parsed;
    ncore::ParseRequest request;
    request.set_content(R"({"outbounds":[{"type":"direct","tag":"direct"}]})");
    EXPECT_EQ(connection->core().Parse(&unary, request, &parsed).error_code(), c.expected);

    grpc::ClientContext streaming;
    if (c.authorization) streaming.AddMetadata("authorization", *c.authorization);
    // Bounds the blocking Read and Finish below, so a stream that neither answers nor ends fails
    // the test instead of hanging it.
    streaming.set_deadline(std::chrono::system_clock::now() + 2s);
    auto reader = connection->core().CoreInfoListener(&streaming, ncommon::Empty());
    ncore::CoreInfoResponse state;
    // An accepted stream says the current state at once. A refused one ends without a message, so
    // Read returns false and the reason comes only from Finish.
    const bool read = reader->Read(&state);
    EXPECT_EQ(read, c.expected == grpc::StatusCode::OK);
    // The accepted stream stays open for later states, and Finish would wait for the deadline
    // without this cancel. The status of a cancelled call is not OK, which is why only refusals
    // have theirs checked below.
    if (read) streaming.TryCancel();
    const auto status = reader->Finish();
    if (c.expected != grpc::StatusCode::OK) {
      EXPECT_EQ(status.error_code(), c.expected);
    }
  }
  // The liveness probe carries no token.
  EXPECT_TRUE(CoreConnection(port, "").hello().ok());
}

TEST_F(CoreLibraryTest, ARefusalFloodIsLoggedOnce) {
  launch();
  const CoreConnection stranger(port, "");
  // The calls are refused with a status each time; only the log line is held back after the first.
  for (int i = 0; i < 2000; ++i) {
    ncore::ParseResponse parsed;
    ASSERT_EQ(stranger.parse("{}", &parsed).error_code(), grpc::StatusCode::UNAUTHENTICATED);
  }
  const std::string box = readFile(data.path() / "box.log");
  std::size_t lines = 0;
  // Counts the occurrences by searching again from one character past the last hit.
  for (auto at = box.find(" refused "); at != std::string::npos; at = box.find(" refused ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << box;
  EXPECT_NE(box.find(" WARNING refused Parse: missing or wrong token\n"), std::string::npos);
}

TEST_F(CoreLibraryTest, SetupFailsClearlyWhenThePortIsTaken) {
  std::uint16_t taken = 0;
  {
    // The address below leaves the port at 0, so the kernel picks a free one and getsockname reads
    // it back. The socket has to stay open until setup has been tried.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    taken = ntohs(address.sin_port);
    const std::string where = "127.0.0.1:" + std::to_string(taken);
    // setup answers with a text: the reason when it fails, an empty one when it succeeds.
    EXPECT_EQ(core.setup(where, token, data.path()),
              "cannot listen on " + where + ": Address already in use");
    ::close(fd);
  }
  // Free again: the same library sets up.
  const std::string where = "127.0.0.1:" + std::to_string(taken);
  // A failed set-up must leave nothing behind that blocks the next one. The test's socket never
  // accepted a connection, so its port is free as soon as it is closed.
  EXPECT_EQ(core.setup(where, token, data.path()), "");
  EXPECT_TRUE(CoreConnection(taken, token).hello().ok());
}

TEST_F(CoreLibraryTest, ASecondProcessCannotTakeThePortOver) {
  launch();
  QProcess probe;
  // The attempt needs a process of its own: in this one the core would answer that it is already
  // running before the port mattered.
  probe.start(VESK_CORE_SETUP_PROBE,
              {QString::fromStdString(address()), QString::fromStdString(data.path().string())});
  ASSERT_TRUE(probe.waitForFinished(20000));
  EXPECT_EQ(probe.exitCode(), 1);
  EXPECT_EQ(probe.readAllStandardOutput().toStdString(),
            "cannot listen on " + address() + ": Address already in use\n");

  // Not even a socket that asks to share the port.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Linux lets sockets share a port through SO_REUSEPORT only when all of them set it before
  // binding. gRPC servers set it by default there, so the bind below fails only if the core's
  // listener goes without it.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_NE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_TRUE(connection->hello().ok());
}

TEST_F(CoreLibraryTest, SetupWhileRunningIsRefused) {
  launch();
  // The port offered is free, so the refusal comes from the running core and not from the address.
  // The message names the address in use, and that server goes on answering.
  EXPECT_EQ(core.setup("127.0.0.1:" + std::to_string(freePort()), token, data.path()),
            "the core is already running on " + address());
  EXPECT_TRUE(connection->hello().ok());
}

TEST_F(CoreLibraryTest, SetupRefusesBadArguments) {
  const std::string folder = data.path().string();
  // The table keeps c_str() pointers into this string and the folder, so both must outlive the
  // loop and stay unchanged.
  const std::string free = "127.0.0.1:" + std::to_string(freePort());
  // Plain pointers, because null is among the arguments tested.
  struct Case {
    const char* dataDir;
    const char* address;
    const char* token;
    std::string expected;
  };
  // Each row spoils one argument and leaves the others usable. Port 0 is refused although a bind
  // would take it as any free port, and 70000 lies beyond 65535.
  const Case cases[] = {
      {folder.c_str(), free.c_str(), nullptr, "setup: a text argument is missing"},
      {nullptr, free.c_str(), "t", "setup: a text argument is missing"},
      {folder.c_str(), free.c_str(), "", "setup: the token is empty"},
      {folder.c_str(), "localhost", "t",
       "setup: the listen address \"localhost\" is not host:port"},
      {folder.c_str(), "127.0.0.1:0", "t",
       "setup: the listen address \"127.0.0.1:0\" is not host:port"},
      {folder.c_str(), "127.0.0.1:70000", "t",
       "setup: the listen address \"127.0.0.1:70000\" is not host:port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(core.setupRaw(c.dataDir, c.address, c.token), c.expected);
  }
}

TEST_F(CoreLibraryTest, UnloadingTheLibraryStopsTheServer) {
  launch();
  ASSERT_TRUE(connection->hello().ok());
  EXPECT_TRUE(core.unload());
  // The call before the unload shows that this connection worked, so UNAVAILABLE here means that
  // the server has gone.
  EXPECT_EQ(connection->hello().error_code(), grpc::StatusCode::UNAVAILABLE);
}

TEST_F(CoreLibraryTest, EgressRoutingDescribesTheDefaultRouteAdapter) {
  const auto answer = core.egressRouting();
  ASSERT_TRUE(answer.has_value());
  const auto json = nlohmann::json::parse(*answer);
  // The answer depends on the machine. Without a default route it has only "checked" and "error",
  // so reading the fields below would throw.
  if (!json.at("checked").get<bool>()) {
    EXPECT_EQ(json.at("error"), "no default route");
    GTEST_SKIP() << "this machine has no default route";
  }
  const std::string alias = json.at("alias");
  EXPECT_GT(json.at("index").get<int>(), 0);
  EXPECT_FALSE(alias.empty());
  // The expected value is the kernel's own flag for the adapter that the answer names, so the test
  // holds whether or not this machine forwards.
  const bool forwarding =
      readFile("/proc/sys/net/ipv4/conf/" + alias + "/forwarding").starts_with("1");
  EXPECT_EQ(json.at("forwarding").get<bool>(), forwarding);
  EXPECT_TRUE(json.at("forwarding6").is_boolean());
  EXPECT_EQ(json.at("weak_host_send"), false);
}

// The kernel's own settings, in a network namespace where the test owns the egress adapter.
TEST_F(CoreLibraryTest, EgressRoutingFollowsTheKernelsForwardingSettings) {
  QProcess probe;
  probe.start(VESK_CORE_EGRESS_PROBE, {});
  ASSERT_TRUE(probe.waitForFinished(20000));
  if (probe.exitCode() == 77) GTEST_SKIP() << "no network namespace with a veth pair here";
  ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  // The probe ends each answer with a newline, so the split leaves an empty last piece; dropping
  // it gives five lines, one per question.
  const auto lines =
      QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
  std::vector<nlohmann::json> answers;
  for (const auto& line : lines) answers.push_back(nlohmann::json::parse(line.toStdString()));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].at("checked"), true);
    EXPECT_EQ(answers[i].at("alias"), "vesk-egress");
    EXPECT_GT(answers[i].at("index").get<int>(), 0);
    EXPECT_EQ(answers[i].at("weak_host_send"), false);
  }
  // Pairs of IPv4 and IPv6 forwarding after each step of the probe: at first, IPv4 on, IPv6 on
  // too, both off. The second pair shows that the two flags are read separately. The fifth answer,
  // after the default route is deleted, is compared below.
  const std::pair<bool, bool> expected[] = {
      {false, false}, {true, false}, {true, true}, {false, false}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].at("forwarding"), expected[i].first);
    EXPECT_EQ(answers[i].at("forwarding6"), expected[i].second);
  }
  EXPECT_EQ(answers[4],
            nlohmann::json::parse(R"({"checked": false, "error": "no default route"})"));
}

TEST_F(CoreLibraryTest, EgressRoutingAnswersAsScripted) {
  // The keys are call numbers counted from 1. The fourth call has no entry and gets the real
  // answer, which contains "checked" with or without a default route.
  ScenarioFile scenario(R"({"calls": {"veskEgressRouting": {
      "1": {"answer": {"checked": true, "index": 7, "alias": "Ethernet", "forwarding": true}},
      "2": {"null": true},
      "3": {"text": "not json"}}}})");
  launch();  // set-up reads the scenario
  // The keys come back sorted, not in the order of the scenario.
  EXPECT_EQ(core.egressRouting(),
            R"({"alias":"Ethernet","checked":true,"forwarding":true,"index":7})");
  EXPECT_EQ(core.egressRouting(), std::nullopt);
  EXPECT_EQ(core.egressRouting(), "not json");
  EXPECT_TRUE(nlohmann::json::parse(core.egressRouting().value()).contains("checked"));
}

TEST_F(CoreLibraryTest, ABadScenarioFailsTheSetup) {
  // The error is only a part of the answer, which also has to begin with "scenario ". The code
  // 4294967310 is 2^32 + 14 and would pass as 14 if cut to 32 bits. The count 1e3 is refused
  // although it equals 1000, because JSON reads it as a floating-point number.
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {"[]", "not a JSON object"},
      {R"({"calls": {"Launch": {}}})", "unknown method \"Launch\""},
      {R"({"calls": {"Start": {"first": null}}})",
       "Start: \"first\" is not a call number or \"*\""},
      {R"({"calls": {"Start": {"1": {"status": {"code": 99}}}}})",
       "Start call 1: a status code is from 1 to 16"},
      {R"({"calls": {"Start": {"1": {"answer": {"coreState": "RUNNING"}}}}})",
       "Start call 1: not a ncore.CoreInfoResponse"},
      {R"({"calls": {"Stop": {"1": {"messages": []}}}})", "Stop call 1: unknown key \"messages\""},
      {R"({"status":{"code":14,"message":true}})", "unknown key \"status\""},
      {R"({"calls": {"Start": {"1": {"status": {"code": 14, "message": true}}}}})",
       "Start call 1: a status message is a text"},
      {R"({"calls": {"Start": {"1": {"status": {"code": 4294967310}}}}})",
       "Start call 1: a status code is from 1 to 16"},
      {R"({"calls": {"Stop": {"1": {"shutdown": "yes"}}}})",
       "Stop call 1: \"shutdown\" is true or false"},
      {R"({"calls": {"veskEgressRouting": {"1": {"null": 1}}}})",
       "veskEgressRouting call 1: \"null\" is true or false"},
      {R"({"calls": {"OutboundsInfo": {"1": {"pass": 1e3, "end": "ok"}}}})",
       "OutboundsInfo call 1: \"pass\" is a count"},
      {R"({"calls": {"OutboundsInfo": {"1": {"end": {"code": 2, "message": 3}}}}})",
       "OutboundsInfo call 1: a status message is a text"},
      {R"({"calls": {"Stop": {"1": {"delayMs": 1e300}}}})",
       "Stop call 1: a time is a whole number of milliseconds"},
      {"{\"calls\": " + std::string(200, '[') + std::string(200, ']') + "}",
       "nested more than 128 levels deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ScenarioFile scenario(c.json);
    // Each refused set-up has to leave the core not running, or the next row would be told that it
    // already runs.
    const std::string answer =
        core.setup("127.0.0.1:" + std::to_string(freePort()), token, data.path());
    EXPECT_TRUE(answer.starts_with("scenario ")) << answer;
    EXPECT_NE(answer.find(c.error), std::string::npos) << answer;
  }
}

}  // namespace
}  // namespace vesk::standin_core::testing
