// Start, stop and restart with their state stream; settings; configuration checks; the log.
#include <nlohmann/json.hpp>

#include "core_test_support.h"

namespace vesk::standin_core::testing {
namespace {

using StatusReader = StreamReader<ncore::CoreInfoResponse>;

class CoreLifecycleTest : public CoreFixture {
 protected:
  // Opens a new state stream. Its first message is the current state, so a test reads that one
  // before it acts; from then on the subscription is known to be open and no change can be missed.
  std::unique_ptr<StatusReader> watchStatus() {
    return std::make_unique<StatusReader>(connection->context(), [&](grpc::ClientContext& c) {
      return connection->core().CoreInfoListener(&c, ncommon::Empty());
    });
  }
  std::string config() const { return twoProxyConfig(open.port(), closedPort); }
};

// Takes up to count messages off the stream and stops early when next() has none, so a missing
// state shows as a shorter list in the caller's comparison. Messages read are gone: the next call
// goes on where this one ended.
std::vector<ncore::CoreState> states(StatusReader& reader, std::size_t count) {
  std::vector<ncore::CoreState> out;
  while (out.size() < count) {
    const auto message = reader.next();
    if (!message) break;
    out.push_back(message->corestate());
  }
  return out;
}

TEST_F(CoreLifecycleTest, StartAndStopStreamTheirStates) {
  launch();
  auto status = watchStatus();
  EXPECT_EQ(states(*status, 1), std::vector{ncore::STOPPED});

  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->settings(R"({"mixed-port":0})", &answer).ok());
  ASSERT_TRUE(connection->start(config(), "Home", &answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);
  // Both states are queued on the stream by one start call, and the order is part of the check.
  EXPECT_EQ(states(*status, 2), (std::vector{ncore::STARTING, ncore::STARTED}));

  // A new subscription first hears the current state.
  auto late = watchStatus();
  EXPECT_EQ(states(*late, 1), std::vector{ncore::STARTED});

  // A second start is answered as a normal reply with its own message type, not as a gRPC error.
  ASSERT_TRUE(connection->start(config(), "Home", &answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::ALREADY_STARTED);
  // The state is said again, so a caller waiting for the stream after this answer goes on.
  EXPECT_EQ(states(*status, 1), std::vector{ncore::STARTED});
  EXPECT_EQ(states(*late, 1), std::vector{ncore::STARTED});

  ASSERT_TRUE(connection->stop(&answer).ok());
  EXPECT_EQ(answer.corestate(), ncore::STOPPED);
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);
  // Each subscriber gets its own copy of the changes: reading them here takes nothing from the
  // later stream.
  EXPECT_EQ(states(*status, 2), (std::vector{ncore::STOPPING, ncore::STOPPED}));
  EXPECT_EQ(states(*late, 2), (std::vector{ncore::STOPPING, ncore::STOPPED}));

  ASSERT_TRUE(connection->stop(&answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::ALREADY_STOPPED);
  // Unlike a repeated start, a repeated stop says nothing on the stream.
  EXPECT_FALSE(status->next(300ms).has_value());
}

TEST_F(CoreLifecycleTest, RestartGoesFromStoppingToStarted) {
  launch();
  // The core is started before the stream is opened, so the first state heard is STARTED and the
  // start itself is not seen.
  startTwoProxies();
  auto status = watchStatus();
  EXPECT_EQ(states(*status, 1), std::vector{ncore::STARTED});
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->restart(config(), "Office", &answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);
  // No STOPPED comes between STOPPING and STARTING, so a listener can tell a restart from a stop.
  EXPECT_EQ(states(*status, 3), (std::vector{ncore::STOPPING, ncore::STARTING, ncore::STARTED}));

  // A stopped core restarts by starting.
  ASSERT_TRUE(connection->stop(&answer).ok());
  EXPECT_EQ(states(*status, 2), (std::vector{ncore::STOPPING, ncore::STOPPED}));
  ASSERT_TRUE(connection->restart(config(), "Office", &answer).ok());
  EXPECT_EQ(answer.messagetype(), ncore::EMPTY);
  // Nothing was running, so there is no STOPPING this time.
  EXPECT_EQ(states(*status, 2), (std::vector{ncore::STARTING, ncore::STARTED}));
}

// One refused configuration, used for parse, start and restart alike. The message is the same for
// parse and start; startType is what start and restart answer, since parse has only a general
// failure code.
struct BadConfig {
  const char* name;
  std::string content;
  ncore::CoreMessageType startType;
  std::string message;
};

// The type follows how far the text gets: blank text is EMPTY_CONFIGURATION, text that is not a
// JSON object is ERROR_PARSING_CONFIG, and an object the core cannot run is ERROR_BUILDING_CONFIG.
// Excess depth counts as a parsing error. In the loop row "s" leads to "u" and "u" back to "s",
// and the message names the group that comes first.
const BadConfig kBadConfigs[] = {
    {"empty", "  \n", ncore::EMPTY_CONFIGURATION, "configuration is empty"},
    {"not json", "proxies: []", ncore::ERROR_PARSING_CONFIG, "configuration is not valid JSON"},
    {"an array", "[]", ncore::ERROR_PARSING_CONFIG, "configuration is not a JSON object"},
    {"no outbounds", "{}", ncore::ERROR_BUILDING_CONFIG, "configuration has no outbounds"},
    {"empty outbounds", R"({"outbounds":[]})", ncore::ERROR_BUILDING_CONFIG,
     "configuration has no outbounds"},
    {"outbounds not a list", R"({"outbounds":{"tag":"a"}})", ncore::ERROR_BUILDING_CONFIG,
     "configuration has no outbounds"},
    {"no tag", R"({"outbounds":[{"type":"vless","server":"a","server_port":1}]})",
     ncore::ERROR_BUILDING_CONFIG, "outbound 1 has no \"tag\""},
    {"no server", R"({"outbounds":[{"type":"vless","tag":"a"}]})", ncore::ERROR_BUILDING_CONFIG,
     "outbound \"a\" has no \"server\""},
    {"bad port", R"({"outbounds":[{"type":"vless","tag":"a","server":"h","server_port":0}]})",
     ncore::ERROR_BUILDING_CONFIG, "outbound \"a\" has no \"server_port\" from 1 to 65535"},
    {"twice", R"({"outbounds":[{"type":"direct","tag":"a"},{"type":"direct","tag":"a"}]})",
     ncore::ERROR_BUILDING_CONFIG, "outbound tag \"a\" is used twice"},
    {"unknown member", R"({"outbounds":[{"type":"selector","tag":"s","outbounds":["x"]}]})",
     ncore::ERROR_BUILDING_CONFIG, "group \"s\" names an unknown outbound \"x\""},
    {"loop",
     R"({"outbounds":[{"type":"selector","tag":"s","outbounds":["u"]},
                      {"type":"urltest","tag":"u","outbounds":["s"]}]})",
     ncore::ERROR_BUILDING_CONFIG, "group \"s\" contains itself"},
    {"only block", R"({"outbounds":[{"type":"block","tag":"b"}]})", ncore::ERROR_BUILDING_CONFIG,
     "configuration has no proxy outbounds"},
    {"nested too deeply",
     R"({"outbounds":[{"type":"direct","tag":"d"}],"log":)" + std::string(30000, '[') +
         std::string(30000, ']') + "}",
     ncore::ERROR_PARSING_CONFIG, "configuration is nested more than 128 levels deep"},
};

TEST_F(CoreLifecycleTest, BadConfigurationsAreRefusedWithTheirErrorTypes) {
  launch();
  auto status = watchStatus();
  EXPECT_EQ(states(*status, 1), std::vector{ncore::STOPPED});
  for (const auto& c : kBadConfigs) {
    SCOPED_TRACE(c.name);
    ncore::ParseResponse parsed;
    // The call itself succeeds; the refusal is in the answer's code and message.
    ASSERT_TRUE(connection->parse(c.content, &parsed).ok());
    EXPECT_EQ(parsed.responsecode(), ncommon::FAILED);
    EXPECT_EQ(parsed.message(), c.message);
    EXPECT_EQ(parsed.content(), "");

    ncore::CoreInfoResponse answer;
    ASSERT_TRUE(connection->start(c.content, "Bad", &answer).ok());
    // The core has to stay stopped after each row, or the next start would answer ALREADY_STARTED
    // instead of its error.
    EXPECT_EQ(answer.corestate(), ncore::STOPPED);
    EXPECT_EQ(answer.messagetype(), c.startType);
    EXPECT_EQ(answer.message(), c.message);
    // Restarting a stopped core is a start, so the same type comes back.
    ASSERT_TRUE(connection->restart(c.content, "Bad", &answer).ok());
    EXPECT_EQ(answer.messagetype(), c.startType);
  }
  // Nothing started.
  EXPECT_FALSE(status->next(300ms).has_value());
  EXPECT_TRUE(connection->hello().ok());
}

TEST_F(CoreLifecycleTest, ParseAnswersTheCoresOwnForm) {
  launch();
  ncore::ParseResponse parsed;
  ASSERT_TRUE(connection->parse(config(), &parsed).ok());
  EXPECT_EQ(parsed.responsecode(), ncommon::OK);
  // Compared as parsed JSON, so spacing and key order do not count. This configuration already has
  // a group; otherwise the core would have added one and the two would differ.
  EXPECT_EQ(nlohmann::json::parse(parsed.content()), nlohmann::json::parse(config()));

  // Without a group the core adds the selector "select" over the proxies, first.
  const std::string bare = R"({"log":{"level":"warn"},"outbounds":[
      {"type":"vless","tag":"a","server":"127.0.0.1","server_port":443},
      {"type":"direct","tag":"direct"},
      {"type":"dns","tag":"dns-out"}]})";
  ASSERT_TRUE(connection->parse(bare, &parsed).ok());
  EXPECT_EQ(parsed.responsecode(), ncommon::OK);
  // ordered_json keeps the keys in the order of the text, where nlohmann::json would sort them.
  const auto own = nlohmann::ordered_json::parse(parsed.content());
  EXPECT_EQ(own["log"]["level"], "warn");
  EXPECT_EQ(own["outbounds"][0],
            nlohmann::ordered_json::parse(
                R"({"type":"selector","tag":"select","outbounds":["a","direct"]})"));
  // The three given outbounds plus the added group. The dns entry stays in the list although it is
  // not a member of "select".
  EXPECT_EQ(own["outbounds"].size(), 4u);
  // The core's own form parses to itself.
  ncore::ParseResponse again;
  ASSERT_TRUE(connection->parse(parsed.content(), &again).ok());
  // Compared as text this time: a second pass must neither add another group nor change the
  // layout.
  EXPECT_EQ(again.content(), parsed.content());
}

TEST_F(CoreLifecycleTest, SettingsMustBeAJsonObject) {
  launch();
  // A wrong value in well-formed settings gives ERROR_PARSING_CONFIG too, whereas a configuration
  // with a wrong value gives ERROR_BUILDING_CONFIG. Other keys, such as "log-level" here, do not
  // cause a refusal.
  const struct {
    const char* json;
    ncore::CoreMessageType type;
    const char* message;
  } cases[] = {
      {R"({"mixed-port":12999,"log-level":"warn"})", ncore::EMPTY, ""},
      {"{}", ncore::EMPTY, ""},
      {"not json", ncore::ERROR_PARSING_CONFIG, "settings are not a JSON object"},
      {"[1]", ncore::ERROR_PARSING_CONFIG, "settings are not a JSON object"},
      {R"({"mixed-port":"x"})", ncore::ERROR_PARSING_CONFIG,
       "\"mixed-port\" must be an integer from 0 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ncore::CoreInfoResponse answer;
    ASSERT_TRUE(connection->settings(c.json, &answer).ok());
    EXPECT_EQ(answer.messagetype(), c.type);
    EXPECT_EQ(answer.message(), c.message);
    // Settings are taken or refused without starting the core.
    EXPECT_EQ(answer.corestate(), ncore::STOPPED);
  }
}

TEST_F(CoreLifecycleTest, LogLinesStreamAndGoToBoxLog) {
  launch();
  // Two streams on one connection differ only in the level asked for: this one also gets the INFO
  // lines, the other starts at WARNING.
  auto all = std::make_unique<StreamReader<ncore::LogMessage>>(
      connection->context(), [&](grpc::ClientContext& c) {
        ncore::LogRequest request;
        request.set_level(ncore::TRACE);
        return connection->core().LogListener(&c, request);
      });
  auto warnings = std::make_unique<StreamReader<ncore::LogMessage>>(
      connection->context(), [&](grpc::ClientContext& c) {
        ncore::LogRequest request;
        request.set_level(ncore::WARNING);
        return connection->core().LogListener(&c, request);
      });
  std::this_thread::sleep_for(200ms);  // both subscriptions are open
  startTwoProxies("Home");
  // Passes over other lines until the wanted one comes, because this stream carries everything the
  // core logs.
  const auto line =
      all->waitFor([](const ncore::LogMessage& m) { return m.message() == "starting [Home]"; });
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->level(), ncore::INFO);
  EXPECT_EQ(line->type(), ncore::CORE);
  EXPECT_GT(line->time().seconds(), 0);

  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(connection->start("{}", "Bad", &answer).ok());  // already started: no warning
  ASSERT_TRUE(connection->settings("[]", &answer).ok());      // a warning
  // Takes the very next message instead of searching: the first line on this stream has to be the
  // settings warning. That also shows that the INFO line of the start was filtered out and that
  // the second start logged no warning.
  const auto warning = warnings->next();
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->level(), ncore::WARNING);
  EXPECT_EQ(warning->message(), "settings refused: settings are not a JSON object");

  // The file gets both lines whatever level the streams asked for. The level word before the text
  // and the newline after it tie each match to a whole message at its level.
  const std::string box = readFile(data.path() / "box.log");
  EXPECT_NE(box.find(" INFO starting [Home]\n"), std::string::npos) << box;
  EXPECT_NE(box.find(" WARNING settings refused: settings are not a JSON object\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vesk::standin_core::testing
