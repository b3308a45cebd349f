/*
 * Drives StandinServer inside the test program: TLS, fixed and taken ports, the request log, the
 * control endpoints under /_standin and the extra listeners. Requests go through the blocking
 * client helpers, while the log and the listener ports can also be read straight from the server
 * object. A scenario is replaced as a whole, by loadScenario or by a PUT, and a refused one must
 * leave the running one as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTcpSocket>

#include "event_loop.h"
#include "loopback_port.h"
#include "roles/built_in_roles.h"
#include "server/scenario_error.h"
#include "standin_client.h"

namespace vesk::standin {
namespace {

using foundation::HttpFailureKind;
using testing::startInProcess;
using Json = nlohmann::ordered_json;

Json plainScenario() { return Json::parse(R"({"subscription": {"/sub/a": {"text": "hello"}}})"); }

// A failure becomes a text with its reason, so a comparison with the expected body fails and
// prints why.
std::string bodyOf(const foundation::HttpResult& result) {
  return result ? result->bytes.toStdString() : "failed: " + result.error().toText();
}

TEST(StandinServerTest, ServesOverTlsWithACertificateTheTestCaSigned) {
  auto server = startInProcess(plainScenario());
  EXPECT_GT(server->port(), 0);
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a")), "hello");
  // localhost is in the certificate too.
  EXPECT_EQ(bodyOf(testing::get("https://localhost:" + std::to_string(server->port()) + "/sub/a")),
            "hello");
}

TEST(StandinServerTest, AClientThatDoesNotTrustTheTestCaIsRefusedTheConnection) {
  auto server = startInProcess(plainScenario());
  // Made with default settings, without the test CA that testClient() adds, so the server's
  // certificate has no known issuer here.
  foundation::HttpClient systemTrust("t", [] { return std::string("DIRECT"); });
  const auto result = vesk::testing::await(
      systemTrust.get(QUrl(QString::fromStdString(server->origin() + "/sub/a"))));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::badCertificate);
}

TEST(StandinServerTest, StartsOnAFixedPortAndSaysWhyWhenThePortIsTaken) {
  // The port is closed again by the time this returns, which is what lets `first` bind it.
  const auto port = vesk::testing::freeLoopbackPort();
  auto options = testing::testOptions();
  options.port = port;
  StandinServer first(options, builtInRoles());
  EXPECT_EQ(first.start(), port);
  // Making a server does not take the port, start() does. So the second one can be built while the
  // first listens, and the throw is expected from start() alone.
  StandinServer second(options, builtInRoles());
  try {
    second.start();
    FAIL() << "a second server took the same port";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(std::string(error.what()),
                ::testing::HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(port)));
  }
}

TEST(StandinServerTest, RecordsEveryRequestWithItsMethodPathAndHeaders) {
  auto server = startInProcess(plainScenario());
  foundation::RequestOptions options;
  options.headers = {{"X-Vesk-Hub-Tier", "standby"}, {"X-Repeat", "1"}};
  // The answers do not matter here, only what the log keeps of the requests. The second path is
  // served by no role and is logged all the same.
  static_cast<void>(testing::get(server->origin() + "/sub/a?x=1", options));
  static_cast<void>(testing::get(server->origin() + "/nothing"));
  // Control requests are not recorded.
  static_cast<void>(testing::get(server->origin() + "/_standin/requests"));

  const auto& entries = server->requests().entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].method, "GET");
  EXPECT_EQ(entries[0].path, "/sub/a");
  // The target is split at the question mark: /sub/a?x=1 is logged as path /sub/a and query x=1.
  EXPECT_EQ(entries[0].query, "x=1");
  // Header names are looked up without regard to case: it was sent as X-Vesk-Hub-Tier.
  EXPECT_EQ(entries[0].header("x-vesk-hub-tier"), "standby");
  EXPECT_EQ(entries[0].header("User-Agent"), "standin-test");
  EXPECT_EQ(entries[1].path, "/nothing");
}

TEST(StandinServerTest, AnswersNotFoundWithAJsonBodyForAPathNoRoleServes) {
  auto server = startInProcess(plainScenario());
  const auto result = testing::get(server->origin() + "/sub/none");
  ASSERT_FALSE(result);
  // A failure that brought no answer has no status, so this is checked before the dereference
  // below.
  ASSERT_TRUE(result.error().statusCode());
  EXPECT_EQ(*result.error().statusCode(), 404);
  EXPECT_EQ(result.error().response->bytes, R"({"error":"nothing at /sub/none"})");
}

TEST(StandinServerTest, ControlEndpointsGiveAndClearTheLogReplaceTheScenarioAndIssueLinks) {
  auto server = startInProcess(plainScenario());
  static_cast<void>(testing::get(server->origin() + "/sub/a"));
  const auto log = testing::get(server->origin() + "/_standin/requests");
  ASSERT_TRUE(log);
  const auto entries = Json::parse(log->bytes.toStdString());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["path"], "/sub/a");

  // The DELETE goes over HTTP and the result is read from the server object, which shows that both
  // work on the same log.
  EXPECT_TRUE(testing::send("DELETE", server->origin() + "/_standin/requests"));
  EXPECT_TRUE(server->requests().entries().empty());

  EXPECT_TRUE(testing::send("PUT", server->origin() + "/_standin/scenario",
                            R"({"subscription": {"/sub/b": {"text": "bee"}}})"));
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/b")), "bee");
  // The new scenario does not add to the old one: /sub/a is gone once /sub/b is served.
  EXPECT_FALSE(testing::get(server->origin() + "/sub/a"));

  const auto refused =
      testing::send("PUT", server->origin() + "/_standin/scenario", R"({"nonsense": {}})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().response->bytes, R"({"error":"unknown section [nonsense]"})");

  const auto link = testing::get(server->origin() + "/_standin/link?target=/sub/b");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->bytes.startsWith("vesk://import/"));
}

TEST(StandinServerTest, AScenarioThatCannotBeUsedLeavesTheOneBeforeInPlace) {
  auto server = startInProcess(plainScenario());
  // Three mistakes: an unknown key, a path without its leading slash and an unknown section. The
  // first names the same path as the running scenario, so a half-done load would show in the last
  // request.
  EXPECT_THROW(server->loadScenario(Json::parse(R"({"subscription": {"/sub/a": {"bogus": 1}}})")),
               ScenarioError);
  EXPECT_THROW(server->loadScenario(Json::parse(R"({"subscription": {"no-slash": {}}})")),
               ScenarioError);
  EXPECT_THROW(server->loadScenario(Json::parse(R"({"other": 1})")), ScenarioError);
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a")), "hello");
}

// True when the TCP connection stands within two seconds; no data is sent. The system completes
// the handshake for a listening socket by itself, so this blocking wait works even when the server
// shares the thread and cannot run meanwhile.
bool connects(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  return socket.waitForConnected(2000);
}

TEST(StandinServerTest, ListenersTakeConnectionsAndKeepTheirPortsAcrossScenarios) {
  auto server = startInProcess(Json::parse(R"({"listeners": {"berlin": 0, "paris": 0}})"));
  const auto berlin = server->listeners().port("berlin");
  ASSERT_TRUE(berlin);
  EXPECT_TRUE(connects(*berlin));
  // Port 0 means any port, yet a listener whose name stays keeps the one it has. A name the new
  // scenario drops loses its port, so the lookup for paris comes back empty.
  server->loadScenario(Json::parse(R"({"listeners": {"berlin": 0}})"));
  EXPECT_EQ(server->listeners().port("berlin"), berlin);
  EXPECT_FALSE(server->listeners().port("paris"));

  const auto taken = server->listeners().port("berlin");
  try {
    // "again" asks for the very port berlin holds, so this load fails at its second listener. The
    // checks after the catch show that berlin came through the failed load with its port and still
    // takes connections.
    server->loadScenario(
        Json::parse(R"({"listeners": {"berlin": 0, "again": )" + std::to_string(*taken) + "}}"));
    FAIL() << "a taken port was accepted";
  } catch (const ScenarioError& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr("listeners.again: cannot listen"));
  }
  EXPECT_EQ(server->listeners().port("berlin"), berlin);
  EXPECT_TRUE(connects(*berlin));
}

}  // namespace
}  // namespace vesk::standin
