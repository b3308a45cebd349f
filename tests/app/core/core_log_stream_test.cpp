// The core log stream, its buffer, and how named core streams end and reopen.
#include <set>

#include <nlohmann/json.hpp>

#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core_test_support.h"

namespace vesk::core::testing {
namespace {

using foundation::LogLevel;
using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

// Follows the core's log messages from the LogListener call into the service's buffer, the lists
// it publishes and the application log. Setting up the core opens this stream under the name
// fgLogListener. The later tests deal with such names: opening one again replaces its
// subscription, an error ends it and is logged at a level chosen from the name and the error, and
// the next start reopens a lost log stream. Checks on the log clear it first where an earlier line
// would match too.
class CoreLogStreamTest : public CoreServiceTest {};

TEST_F(CoreLogStreamTest, TheBufferKeepsTheLast300MessagesAndPublishesEachChange) {
  nlohmann::json messages = nlohmann::json::array();
  for (int i = 1; i <= 301; ++i)
    messages.push_back({{"level", "INFO"}, {"message", "line " + std::to_string(i)}});
  // The doubled braces matter. nlohmann::json makes an object of a brace list only if its elements
  // are pairs that begin with a string, so a level with one entry needs a list around its pair;
  // with a single pair of braces it would become an array.
  ScenarioFile scenario(nlohmann::json{
      {"calls", {{"LogListener", {{"1", {{"messages", messages}, {"end", "hold"}}}}}}}}
                            .dump());
  auto core = makeService();
  // Attached before the set-up, which opens the log stream, so that the first message's list is
  // recorded too.
  Recorder<std::vector<ncore::LogMessage>> published(core->watchLogs());
  ASSERT_TRUE(await(core->setupCore()).has_value());

  ASSERT_TRUE(spinUntil([&] {
    return !core->logBuffer().empty() && core->logBuffer().back().message() == "line 301";
  }));
  ASSERT_EQ(core->logBuffer().size(), 300u);
  EXPECT_EQ(core->logBuffer().front().message(), "line 2");
  EXPECT_EQ(published.values.size(), 301u);
  EXPECT_EQ(published.values.front().size(), 1u);
  EXPECT_TRUE(logged("CoreService", "line 301"));
}

TEST_F(CoreLogStreamTest, EachLineOfAMessageIsLoggedAtTheMappedLevel) {
  // Six messages make eight log lines, since the first is split at its line breaks and its empty
  // middle line is kept. The buffer counts messages, hence the wait for 6 below.
  ScenarioFile scenario(R"({"calls": {"LogListener": {"1": {"messages": [
      {"level": "WARNING", "message": "first\n\nthird"},
      {"level": "TRACE", "message": "traced"},
      {"level": "DEBUG", "message": "debugged"},
      {"level": "INFO", "message": "informed"},
      {"level": "ERROR", "message": "failed"},
      {"level": "FATAL", "message": "died"}], "end": "hold"}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());
  ASSERT_TRUE(spinUntil([&] { return core->logBuffer().size() >= 6; }));

  // The service's own lines (the status stream's among them) come in between.
  const std::set<std::string> scripted{"first",    "",         "third",  "traced",
                                       "debugged", "informed", "failed", "died"};
  std::vector<std::pair<LogLevel, std::string>> lines;
  for (const auto& record : log.records())
    if (record.loggerName == "CoreService" && scripted.contains(record.message))
      lines.emplace_back(record.level, record.message);
  // TRACE is logged at info, above DEBUG, and FATAL at error. Comparing whole vectors also checks
  // that the lines keep the order of the messages.
  const std::vector<std::pair<LogLevel, std::string>> expected{
      {LogLevel::warning, "first"}, {LogLevel::warning, ""},       {LogLevel::warning, "third"},
      {LogLevel::info, "traced"},   {LogLevel::debug, "debugged"}, {LogLevel::info, "informed"},
      {LogLevel::error, "failed"},  {LogLevel::error, "died"}};
  EXPECT_EQ(lines, expected);
}

TEST_F(CoreLogStreamTest, AResetLogStreamIsLoggedAsAWarningAndReopenedByTheNextStart) {
  // Only the first LogListener call is broken, so the stream opened by the next start is call 2
  // and runs normally.
  ScenarioFile scenario(R"({"calls": {"LogListener": {"1": {
      "end": {"code": 2, "message": "HTTP/2 error: connection reset"}}}}})");
  setUpQuietCore();
  auto core = service();
  ASSERT_TRUE(spinUntil([&] { return !core->hasNamedStream("fgLogListener"); }));
  EXPECT_TRUE(logged("CoreService",
                     "fgLogListener: the connection to the core was reset; the stream reopens "
                     "when the core next starts"));

  startDirect();
  EXPECT_TRUE(logged("CoreService", "reopening the core log stream"));
  EXPECT_TRUE(core->hasNamedStream("fgLogListener"));
  // The reopened stream carries the core's lines again.
  ASSERT_TRUE(await(core->stopCore()).has_value());
  EXPECT_TRUE(spinUntil([&] { return logged("CoreService", "stopped"); }));

  // An open stream is not reopened.
  log.clear();
  startDirect();
  // Without the clear above, the line logged by the earlier start would still be found.
  EXPECT_FALSE(logged("CoreService", "reopening the core log stream"));
}

TEST_F(CoreLogStreamTest, OpeningANameTwiceLeavesOneSubscription) {
  setUpQuietCore();
  auto core = service();
  auto client = core->clientHolder().foreground();
  // Marks where counting begins. Using it as an index later works as long as the buffer stays
  // below its limit of 300, because dropping old messages would shift the positions.
  const auto before = core->logBuffer().size();
  // The set-up has already opened this name, so these are further openings. Subscriptions left
  // behind would each deliver the core's next lines again.
  core->listenCoreLogs("fg", client);
  core->listenCoreLogs("fg", client);
  EXPECT_TRUE(core->hasNamedStream("fgLogListener"));
  // One line from the core arrives once, not once per opening.
  spinFor(200ms);
  const auto settled = core->logBuffer().size();
  ASSERT_TRUE(await(core->changeOptionsTask(quietOptions())).has_value());
  ASSERT_TRUE(spinUntil([&] { return core->logBuffer().size() >= settled + 2; }));
  // The wait above ends at the first two new messages; this pause gives duplicates the time to
  // show up before they are counted.
  spinFor(200ms);
  int changed = 0;
  for (std::size_t i = before; i < core->logBuffer().size(); ++i)
    changed += core->logBuffer()[i].message() == "settings changed" ? 1 : 0;
  // Two sends of the options (foreground and background), each logged once by the core.
  EXPECT_EQ(changed, 2);

  // Cancelling takes the same short "fg" as listenCoreLogs, while hasNamedStream is asked for the
  // full name.
  core->cancelNamed("fg");
  EXPECT_FALSE(core->hasNamedStream("fgLogListener"));
}

TEST_F(CoreLogStreamTest, StreamErrorsAreLoggedByTheirLevel) {
  setUpQuietCore();
  auto core = service();
  // One error on one stream name, with the level streamErrorLevel should choose and the exact line
  // and log level that should follow.
  struct Case {
    std::string name;
    std::exception_ptr error;
    CoreStreamErrorLevel level;
    std::pair<LogLevel, std::string> line;
  };
  const GrpcError unavailable(14, "connection refused");
  const GrpcError reset(2, "HTTP/2 error: connection reset");
  const GrpcError unknown(2, "core panicked");
  // The name matters as well as the error. Code 14 is a debug line for bgStatusListener, where a
  // core not yet started is expected, but an error for fgLogListener. Code 2 is a warning when its
  // text speaks of an HTTP/2 error and an error otherwise, and an exception that is not a
  // GrpcError is logged as an error with its own text.
  const std::vector<Case> cases{
      {"bgStatusListener",
       std::make_exception_ptr(unavailable),
       CoreStreamErrorLevel::debug,
       {LogLevel::debug, "bgStatusListener: background core is not started yet"}},
      {"fgLogListener",
       std::make_exception_ptr(unavailable),
       CoreStreamErrorLevel::error,
       {LogLevel::error, std::string("Stream error in fgLogListener: ") + unavailable.what()}},
      {"fgLogListener",
       std::make_exception_ptr(reset),
       CoreStreamErrorLevel::warning,
       {LogLevel::warning,
        "fgLogListener: the connection to the core was reset; the stream reopens when the core "
        "next starts"}},
      {"bgStatusListener",
       std::make_exception_ptr(unknown),
       CoreStreamErrorLevel::error,
       {LogLevel::error, std::string("Stream error in bgStatusListener: ") + unknown.what()}},
      {"bgStatusListener",
       std::make_exception_ptr(std::runtime_error("odd")),
       CoreStreamErrorLevel::error,
       {LogLevel::error, "Stream error in bgStatusListener: odd"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(streamErrorLevel(c.name, c.error), c.level) << c.name;
    // The same error on a named stream is logged that way and ends it.
    log.clear();
    std::exception_ptr handed;
    const auto error = c.error;
    // Takes a function that makes the stream, not the stream itself, and a second one that is
    // handed the error that ended it.
    core->listenNamed(
        c.name,
        [error] {
          return foundation::Stream<foundation::Unit>(
              [error](foundation::StreamHandlers<foundation::Unit> out) {
                // Copied out because the handlers are a parameter and are gone when this function
                // returns, before the queued call runs.
                auto onError = out.onError;
                // Queued, so the error comes from the event loop after the subscription has been
                // returned, as it would from a real call. Calling onError directly would end the
                // stream while it is still being opened.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [onError, error] { onError(error); },
                    Qt::QueuedConnection);
                return foundation::Subscription([] {});
              });
        },
        [&handed](std::exception_ptr e) { handed = e; });
    ASSERT_TRUE(spinUntil([&] { return handed != nullptr; })) << c.name;
    EXPECT_FALSE(core->hasNamedStream(c.name));
    const auto& expected = c.line.second;
    // Logger, level and text have to match in the same record; the right text at another level
    // does not pass.
    const bool found = std::ranges::any_of(log.records(), [&](const auto& r) {
      return r.loggerName == "CoreService" && r.level == c.line.first && r.message == expected;
    });
    EXPECT_TRUE(found) << expected;
  }
}

}  // namespace
}  // namespace vesk::core::testing
