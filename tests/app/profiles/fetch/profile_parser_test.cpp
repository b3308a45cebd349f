#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTcpServer>

#include "fetch_test_support.h"
#include "http/trusted_authorities.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

using test::FetchWorld;
using test::Json;
using test::subscriptions;

class ProfileParserTest : public ::testing::Test {
 protected:
  ProfileParser parserOf(FetchWorld& world, SubscriptionLimits limits = {}) {
    return ProfileParser(world.container().read(foundation::httpClientProvider), "Vesk/test",
                         appCryptolinkKey(), limits);
  }
  vesk::testing::CapturedLog log;
};

TEST_F(ProfileParserTest, HttpsLinesBecomeTheirBodiesAndOtherLinesAreTrimmed) {
  FetchWorld world(subscriptions(R"({
      "/n/one": {"text": "  vless://one  \n"},
      "/n/two": {"text": "vless://two"},
      "/n/broken": {"status": 500, "text": "down"}})"));
  auto parser = parserOf(world);
  const auto body = world.url("/n/one") + "\n  plain line \n" + world.url("/n/broken") + "\n" +
                    world.url("/n/two");
  EXPECT_EQ(vesk::testing::await(parser.expandNestedLinks(body, {})),
            "vless://one\nplain line\n\nvless://two");
}

TEST_F(ProfileParserTest, LinesOverPlainHttpAreNotFetched) {
  FetchWorld world;
  auto parser = parserOf(world);
  const auto plain = "http://127.0.0.1:" + std::to_string(world.server().port()) + "/n/x";
  EXPECT_EQ(vesk::testing::await(parser.expandNestedLinks(plain + "\nkept", {})), "\nkept");
  EXPECT_TRUE(world.server().requests().entries().empty());
  EXPECT_TRUE(
      log.has("profile_parser", "nested link over plain http not fetched (host: 127.0.0.1)"));
}

TEST_F(ProfileParserTest, ANestedBodyOverItsLimitContributesAnEmptyLine) {
  FetchWorld world(
      Json{{"subscription",
            {{"/n/big", {{"text", std::string(2048, 'x')}}}, {"/n/small", {{"text", "small"}}}}}});
  auto parser = parserOf(world, SubscriptionLimits{.nestedBodyBytes = 1024});
  EXPECT_EQ(vesk::testing::await(
                parser.expandNestedLinks(world.url("/n/big") + "\n" + world.url("/n/small"), {})),
            "\nsmall");
}

TEST_F(ProfileParserTest, ASubscriptionBodyOverEightMebibytesFailsTheFetch) {
  constexpr qsizetype kCap = 8 * 1024 * 1024;
  EXPECT_EQ(SubscriptionLimits{}.bodyBytes, kCap);
  FetchWorld world(Json{{"subscription",
                         {{"/s/at-cap", {{"text", std::string(kCap, 'x')}}},
                          {"/s/over", {{"text", std::string(kCap + 1, 'x')}}}}}});
  auto parser = parserOf(world);
  const auto atCap =
      vesk::testing::await(parser.downloadSubscription(world.url("/s/at-cap"), std::nullopt, {}));
  EXPECT_EQ(atCap.content.size(), static_cast<std::size_t>(kCap));
  try {
    vesk::testing::await(parser.downloadSubscription(world.url("/s/over"), std::nullopt, {}));
    FAIL() << "the body over the cap was taken";
  } catch (const foundation::HttpException& error) {
    EXPECT_EQ(error.failure().exceededBodyLimit, kCap);
  }
}

TEST_F(ProfileParserTest, MoreLinksThanTheLimitFailTheFetchWithItsReason) {
  FetchWorld world;
  auto parser = parserOf(world, SubscriptionLimits{.nestedLinks = 3});
  std::string body;
  for (int i = 0; i < 4; ++i) body += world.url("/n/" + std::to_string(i)) + "\n";
  try {
    vesk::testing::await(parser.expandNestedLinks(body, {}));
    FAIL() << "four links were read";
  } catch (const ProfileFailureException& error) {
    EXPECT_EQ(error.failure(), ProfileFailure(ProfileUnexpected{
                                   "the subscription names 4 nested links; at most 3 are read"}));
  }
  EXPECT_TRUE(world.server().requests().entries().empty());
}

TEST_F(ProfileParserTest, FourAreFetchedAtATime) {
  FetchWorld world;
  Json paths = Json::object();
  std::string body;
  for (int i = 0; i < 8; ++i) {
    const auto path = "/n/" + std::to_string(i);
    paths[path] = {{"text", std::to_string(i)}, {"delayMs", 300}};
    body += (i ? "\n" : "") + world.url(path);
  }
  world.scenario(Json{{"subscription", paths}});
  auto parser = parserOf(world);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(vesk::testing::await(parser.expandNestedLinks(body, {})), "0\n1\n2\n3\n4\n5\n6\n7");
  // Two rounds of four, not eight one after another and not all at once.
  EXPECT_GE(timer.elapsed(), 590);
  EXPECT_LT(timer.elapsed(), 1500);
}

TEST_F(ProfileParserTest, ACancelDuringTheNestedFetchesCancelsTheWholeExpansion) {
  FetchWorld world(
      subscriptions(R"({"/n/fast": {"text": "fast"}, "/n/stall": {"behaviour": "stall"}})"));
  auto parser = parserOf(world);
  foundation::CancelToken cancel;
  QTimer::singleShot(300, [cancel]() mutable { cancel.cancel(); });
  try {
    vesk::testing::await(
        parser.expandNestedLinks(world.url("/n/fast") + "\n" + world.url("/n/stall"), cancel));
    FAIL() << "a cancelled expansion gave a body";
  } catch (const ProfileFailureException& error) {
    EXPECT_EQ(error.failure(), ProfileFailure(ProfileCancelByUser{}));
  }
}

TEST_F(ProfileParserTest, WithNothingOnTheLocalProxyPortFetchesGoDirectAtOnce) {
  FetchWorld world;
  auto parser = parserOf(world);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(vesk::testing::await(parser.fetchProxyMode()), "direct");
  // A refused connection is an answer; the probe does not sit out its five seconds.
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(vesk::testing::await(parser.fetchProxyMode(true)), "proxy");
}

TEST_F(ProfileParserTest, WithTheLocalProxyListeningFetchesGoThroughItOrDirect) {
  FetchWorld world;
  QTcpServer proxy;
  ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
  world.container().read(foundation::httpClientProvider)->setProxyPort(proxy.serverPort());
  EXPECT_EQ(vesk::testing::await(parserOf(world).fetchProxyMode()), "both");
}

TEST_F(ProfileParserTest, TheAppsOwnClientTrustsTheTestCaOfADevelopmentBuild) {
  if (foundation::buildTrustedAuthoritiesPem().empty()) GTEST_SKIP() << "a release build";
  FetchWorld world(subscriptions(R"({"/n/ok": {"text": "trusted"}})"));
  foundation::ProviderContainer app(
      {foundation::appInfoProvider.overrideWithValue(test::testAppInfo())});
  vesk::testing::await(app.future(foundation::appInfoProvider));
  const ProfileParser parser(app.read(foundation::httpClientProvider), "Vesk/test");
  const auto answer =
      vesk::testing::await(parser.subscriptionGet("direct", world.url("/n/ok"), {}, {}, 1024));
  ASSERT_TRUE(answer) << answer.error().toText();
  EXPECT_EQ(answer->bytes, "trusted");
}

}  // namespace
}  // namespace vesk::profiles
