/*
 * Checks what a client gets from the subscription section of a scenario: bodies, headers, answers
 * per hub tier, and connections that stall or break. Each test builds a server from a piece of
 * JSON and reads the result through the blocking client helpers. A path with several answers moves
 * on by one with each request, so the number and order of the requests in a test decide which body
 * is expected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "profiles/links/import_link.h"
#include "standin_client.h"

namespace vesk::standin {
namespace {

using foundation::HttpFailureKind;
using testing::startInProcess;
using Json = nlohmann::ordered_json;

// `subscription` is the JSON text of the section's value, an object from path to answer. Text that
// is no JSON throws here, before a server is started.
std::unique_ptr<StandinServer> serve(const std::string& subscription) {
  return startInProcess(Json::parse(R"({"subscription": )" + subscription + "}"));
}

std::string bodyOf(const foundation::HttpResult& result) {
  return result ? result->bytes.toStdString() : "failed: " + result.error().toText();
}

TEST(SubscriptionRoleTest, ServesItsAnswersInTurnAndTheLastOneAgain) {
  auto server = serve(R"({"/sub/a": {"answers": [{"text": "one"}, {"text": "two"}]}})");
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a")), "one");
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a")), "two");
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a")), "two");
}

TEST(SubscriptionRoleTest, AnswersPerHubTierWithACountOfItsOwn) {
  auto server = serve(R"({"/sub/a": {"answers": [{"text": "primary"}],
                          "tiers": {"standby": [{"text": "s1"}, {"text": "s2"}]}}})");
  foundation::RequestOptions standby;
  // The tier is matched without regard to case or outer spaces, so " Standby " finds "standby".
  standby.headers = {{"x-vesk-hub-tier", " Standby "}};
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a", standby)), "s1");
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a")), "primary");
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a", standby)), "s2");
  foundation::RequestOptions other;
  // A tier the path does not list falls back to the path's own answers.
  other.headers = {{"x-vesk-hub-tier", "gold"}};
  EXPECT_EQ(bodyOf(testing::get(server->origin() + "/sub/a", other)), "primary");
}

TEST(SubscriptionRoleTest, SendsRepeatedHeadersApartAndMakesLinksAndBase64Titles) {
  // A list is sent as one header per item, so "b, c" must come back whole and not split at its
  // comma. With base64 the prefix stays readable and the rest is encoded: "Work VPN" gives
  // base64:V29yayBWUE4=. A cryptolink with a path leads to that path on this server, while a
  // payload takes a full address as it is.
  auto server = serve(R"({"/sub/a": {"text": "x", "headers": {
      "x-many": ["a", "b, c"],
      "profile-title": {"base64": "Work VPN", "prefix": "base64:"},
      "new-url": {"cryptolink": "/sub/renewed"},
      "fallback-url": {"cryptolink": "/sub/other", "version": 3},
      "x-payload": {"payload": "https://elsewhere.test/s"}}}})");
  const auto result = testing::get(server->origin() + "/sub/a");
  ASSERT_TRUE(result);
  const auto& headers = result->headers;
  EXPECT_EQ(headers.values("x-many"), (std::vector<std::string>{"a", "b, c"}));
  EXPECT_EQ(headers.value("profile-title"), "base64:V29yayBWUE4=");
  EXPECT_EQ(
      profiles::parseImportLink(*headers.value("new-url")),
      profiles::VeskLinkDecodeResult(profiles::VeskLinkDecoded{server->origin() + "/sub/renewed"}));
  // With version 3 the link reads as an unsupported version that names the number, and no address
  // comes out.
  EXPECT_EQ(profiles::parseImportLink(*headers.value("fallback-url")),
            profiles::VeskLinkDecodeResult(profiles::VeskLinkUnsupportedVersion{3}));
  // A payload is read with decodeCryptolink, not with parseImportLink as the whole links above
  // are.
  EXPECT_EQ(profiles::decodeCryptolink(*headers.value("x-payload")),
            profiles::VeskLinkDecodeResult(profiles::VeskLinkDecoded{"https://elsewhere.test/s"}));
}

TEST(SubscriptionRoleTest, MakesEachBodyForm) {
  auto server = serve(R"({
      "/config": {"config": {"outbounds": [{"type": "direct", "tag": "direct"}]}},
      "/counted": {"outbounds": {"count": 3, "port": 9}},
      "/error": {"error": {"error_code": 4011}},
      "/text": {"text": "plain"},
      "/base64": {"base64": "#profile-title: Home"},
      "/lines": {"lines": [{"path": "/text"}, "plain line"]}})");
  const auto origin = server->origin();
  EXPECT_EQ(bodyOf(testing::get(origin + "/config")),
            R"({"outbounds":[{"type":"direct","tag":"direct"}]})");
  const auto counted = Json::parse(bodyOf(testing::get(origin + "/counted")));
  ASSERT_EQ(counted["outbounds"].size(), 6u);  // select, auto, three locations, direct
  // The first two entries are select and auto, so location n stands at index n + 1: index 2 is
  // Location 1, and index 4 below is the third.
  EXPECT_EQ(counted["outbounds"][2]["tag"], "Location 1");
  EXPECT_EQ(counted["outbounds"][4]["server_port"], 9);
  EXPECT_EQ(bodyOf(testing::get(origin + "/error")), R"({"error_code":4011})");
  EXPECT_EQ(bodyOf(testing::get(origin + "/text")), "plain");
  // The scenario holds readable text and the server encodes it, so the expected body is the base64
  // of "#profile-title: Home".
  EXPECT_EQ(bodyOf(testing::get(origin + "/base64")), "I3Byb2ZpbGUtdGl0bGU6IEhvbWU=");
  // An item with a path becomes the full address on this server and a text stays as it is. Items
  // are joined by a line break, with none after the last.
  EXPECT_EQ(bodyOf(testing::get(origin + "/lines")), origin + "/text\nplain line");
  const auto json = testing::get(origin + "/config");
  EXPECT_EQ(json->headers.value("content-type"), "application/json");
}

TEST(SubscriptionRoleTest, LocationsDialTheScenariosListeners) {
  auto server = startInProcess(Json::parse(R"({"listeners": {"berlin": 0},
      "subscription": {"/sub/a": {"locations": [
          {"tag": "Berlin", "listener": "berlin", "country": "DE", "city": "Berlin"}]}}})"));
  const auto config = Json::parse(bodyOf(testing::get(server->origin() + "/sub/a")));
  // The listener's port is picked at start and cannot be written in the scenario, so the location
  // refers to it by name and the config must carry the real number.
  EXPECT_EQ(config["outbounds"][2]["server_port"], *server->listeners().port("berlin"));
  EXPECT_EQ(config["outbounds"][2]["ipinfo"]["country_code"], "DE");
  // This scenario has no listeners, so the name cannot be resolved; it is refused on loading and
  // not later, when a client asks.
  EXPECT_THROW(
      server->loadScenario(Json::parse(
          R"({"subscription": {"/sub/a": {"locations": [{"tag": "X", "listener": "nowhere"}]}}})")),
      std::exception);
}

TEST(SubscriptionRoleTest, StallsClosesBreaksOffAndAnswersLate) {
  auto server = serve(R"({
      "/stall": {"behaviour": "stall"},
      "/close": {"answers": [{"behaviour": "close"}, {"text": "second try"}]},
      "/truncate": {"text": "a body long enough to be cut", "behaviour": "truncate"},
      "/late": {"text": "late", "delayMs": 300}})");
  const auto origin = server->origin();
  // A client of its own with 300 ms time-outs, so the stalled request ends soon and not after the
  // default five seconds.
  const auto stalled =
      vesk::testing::await(testing::testClient(std::chrono::milliseconds(300))
                               .get(QUrl(QString::fromStdString(origin + "/stall"))));
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, HttpFailureKind::receiveTimeout);

  // The client sends a request that was closed on once more.
  EXPECT_EQ(bodyOf(testing::get(origin + "/close")), "second try");

  // A body that breaks off must come back as a failure, not as a shorter body taken for the whole.
  const auto cut = testing::get(origin + "/truncate");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, HttpFailureKind::connectionError);

  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(bodyOf(testing::get(origin + "/late")), "late");
  // The bound lies 10 ms under the delay of 300 ms, because a timer may fire slightly early.
  EXPECT_GE(timer.elapsed(), 290);
}

}  // namespace
}  // namespace vesk::standin
