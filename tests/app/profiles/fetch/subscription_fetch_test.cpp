#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <QTimeZone>
#include "fetch_test_support.h"
#include "profiles/model/profile_mapping.h"

#include "providers/providers.h"
#include "qt_printers.h"

namespace vesk::profiles {
namespace {

using test::FetchWorld;
using test::Json;
using test::subscriptions;
using ::testing::HasSubstr;

// A configuration the stand-in core accepts: two servers, no group of its own.
const char* kServed = R"("config": {"outbounds": [
    {"type": "vless", "tag": "A", "server": "127.0.0.1", "server_port": 9},
    {"type": "vless", "tag": "B", "server": "127.0.0.1", "server_port": 10}]})";

std::string answerWith(const std::string& headers) {
  return std::string("{") + kServed + R"(, "headers": )" + headers + "}";
}

class SubscriptionFetchTest : public test::FetchTest {
 protected:
  // The link and address of a path, remembered for the log audit.
  std::string linkTo(FetchWorld& world, const std::string& path) {
    const auto link = world.link(path);
    vesk::testing::rememberSecret(link);
    vesk::testing::rememberSecret(world.url(path));
    return link;
  }
  // Each fetch fails as unexpected, and not one leaves a row or a file behind.
  void expectUnexpectedAndNothingStored(FetchWorld& world, std::vector<std::string> paths) {
    for (const auto& path : paths) {
      const auto done = world.fetch(path);
      ASSERT_FALSE(done) << path;
      EXPECT_TRUE(std::holds_alternative<ProfileUnexpected>(done.error()))
          << path << ": " << foundation::textOf(done.error());
    }
    EXPECT_TRUE(world.rows().empty());
    EXPECT_TRUE(world.configFiles().isEmpty());
  }
};

TEST_F(SubscriptionFetchTest, ImportsAPlainProfileWithItsHeadersNameAndSealedCoreForm) {
  FetchWorld world(subscriptions(R"({
      "/sub/plain": )" + answerWith(R"({
          "profile-title": {"base64": "Work VPN", "prefix": "base64:"},
          "subscription-userinfo": "upload=1; download=2; total=0; expire=0",
          "profile-update-interval": "12",
          "support-url": "https://vesk.test/support",
          "subscription-hub-tier": "primary",
          "x-not-kept": "1",
          "cf-ray": "abc123"})") +
                                 "}"));
  const auto link = linkTo(world, "/sub/plain");
  const auto done = world.fetch("/sub/plain", {.sourceToken = link});
  ASSERT_TRUE(done) << foundation::textOf(done.error());

  const auto profile = world.onlyProfile();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->active);
  EXPECT_EQ(profile->name, "Work VPN");
  EXPECT_EQ(profile->url, world.url("/sub/plain"));
  EXPECT_EQ(profile->sourceToken, link);
  EXPECT_EQ(profile->options, ProfileOptions{std::chrono::hours(12)});
  ASSERT_TRUE(profile->subInfo);
  EXPECT_EQ(profile->subInfo->total, 1'099'511'627'776'001);
  EXPECT_EQ(profile->subInfo->expire.toSecsSinceEpoch(), 92'233'720'368);
  EXPECT_EQ(profile->subInfo->supportUrl, "https://vesk.test/support");
  EXPECT_EQ(profile->profileOverride, "{}");
  ASSERT_TRUE(profile->populatedHeaders);
  EXPECT_EQ(profile->populatedHeaders->size(), 5u);
  EXPECT_FALSE(profile->populatedHeaders->contains("x-not-kept"));

  // What is stored is the core's own form, sealed: nothing of it is in the file in the clear.
  const auto stored = world.storedConfig(profile->id);
  ASSERT_TRUE(stored);
  const auto served = Json::parse(std::string("{") + kServed + "}")["config"];
  const auto normalised = Json::parse(*stored);
  EXPECT_EQ(normalised["outbounds"][0]["tag"], "select");  // the core adds its group
  EXPECT_EQ(normalised["outbounds"].size(), served["outbounds"].size() + 1);
  EXPECT_THAT(*stored, HasSubstr("\n  "));
  EXPECT_FALSE(world.sealedBytes(profile->id).contains("outbounds"));
  EXPECT_TRUE(log.has("profile_parser", "subscription answered with a config (cf-ray abc123)"));
}

TEST_F(SubscriptionFetchTest, SendsTheUserAgentAndBasicAuthorisationButNoHubHeadersOnAnAdd) {
  FetchWorld world(subscriptions(std::string(R"({"/sub/auth": {)") + kServed + "}}"));
  const auto url =
      "https://us%20er:pa%3Ass@127.0.0.1:" + std::to_string(world.server().port()) + "/sub/auth";
  vesk::testing::rememberSecret(url);
  const auto done = vesk::testing::await(world.fetcher().fetchSubscription(
      url, {.signal = HubSignal::recovered, .counters = HubCounters{3, 1}}));
  ASSERT_TRUE(done) << foundation::textOf(done.error());
  const auto requests = world.requests("/sub/auth");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("user-agent"), "Vesk/1.6.3 (linux)");
  EXPECT_EQ(requests[0].header("authorization"),
            "Basic " + QByteArray("us%20er:pa%3Ass").toBase64().toStdString());
  for (const auto* name : {"x-vesk-hub-signal", "x-vesk-hub-tier", "x-vesk-hub-checks"})
    EXPECT_FALSE(requests[0].header(name)) << name;
}

TEST_F(SubscriptionFetchTest, FollowsAtMostThreeRenewalsAndStoresTheLastAddressAndLink) {
  FetchWorld world;
  std::string scenario = "{";
  for (int hop = 0; hop < 5; ++hop) {
    if (hop) scenario += ",";
    scenario +=
        R"("/sub/r)" + std::to_string(hop) + R"(": )" +
        answerWith(R"({"new-url": {"cryptolink": "/sub/r)" + std::to_string(hop + 1) + R"("}})");
  }
  world.scenario(subscriptions(scenario + "}"));
  const auto done = world.fetch("/sub/r0", {.sourceToken = linkTo(world, "/sub/r0")});
  ASSERT_TRUE(done) << foundation::textOf(done.error());
  for (int hop = 0; hop <= 3; ++hop)
    EXPECT_EQ(world.requests("/sub/r" + std::to_string(hop)).size(), 1u) << hop;
  EXPECT_TRUE(world.requests("/sub/r4").empty());
  const auto profile = world.onlyProfile();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->url, world.url("/sub/r3"));
  // The token is the link the renewal came as; it decodes to the stored address.
  ASSERT_TRUE(profile->sourceToken);
  EXPECT_EQ(parseImportLink(*profile->sourceToken),
            VeskLinkDecodeResult(VeskLinkDecoded{world.url("/sub/r3")}));
  for (int hop = 1; hop <= 3; ++hop)
    EXPECT_TRUE(log.has("profile_parser", "following `new-url` to renewed token (hop " +
                                              std::to_string(hop) + ", host: 127.0.0.1)"));
}

TEST_F(SubscriptionFetchTest, ARenewalToTheSameAddressIsNotFollowed) {
  FetchWorld world(subscriptions(R"({"/sub/same": )" +
                                 answerWith(R"({"new-url": {"cryptolink": "/sub/same"}})") + "}"));
  ASSERT_TRUE(world.fetch("/sub/same"));
  EXPECT_EQ(world.requests("/sub/same").size(), 1u);
}

TEST_F(SubscriptionFetchTest, AnExpiredBodyWithARenewedLinkIsFollowed) {
  FetchWorld world;
  auto scenario =
      subscriptions(std::string(R"({"/sub/old": {"error": {"error_code": 4010}}, "/sub/new": {)") +
                    kServed + "}}");
  scenario["subscription"]["/sub/old"]["error"]["new_url"] = world.link("/sub/new");
  world.scenario(scenario);
  ASSERT_TRUE(world.fetch("/sub/old"));
  EXPECT_EQ(world.onlyProfile()->url, world.url("/sub/new"));
}

struct VerdictCase {
  const char* name;
  std::string answer;
  ProfileFailure expected;
  std::string logLine;
};

// Cases print as their names in test lists.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class SubscriptionVerdictFetchTest : public test::FetchTest,
                                     public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(SubscriptionVerdictFetchTest, EndsInTheVerdictsFailureAndStoresNothing) {
  FetchWorld world(subscriptions(R"({"/sub/v": )" + GetParam().answer + "}"));
  const auto done = world.fetch("/sub/v");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), GetParam().expected);
  EXPECT_TRUE(log.has("profile_parser", GetParam().logLine)) << log.allText();
  EXPECT_TRUE(world.rows().empty());
  EXPECT_TRUE(world.configFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SubscriptionVerdictFetchTest,
    ::testing::Values(
        VerdictCase{"Expired", R"({"error": {"error_code": 4011}})", ProfileSubscriptionExpired{},
                    "subscription expired with no renewal available (verdict; cf-ray -)"},
        VerdictCase{"Legacy4010",
                    R"({"error": {"error_code": "4010"}, "headers": {"cf-ray": "r1"}})",
                    ProfileSubscriptionExpired{},
                    "subscription expired with no renewal available (legacy 4010; cf-ray r1)"},
        VerdictCase{"ExpiredWithDetails",
                    R"({"error": {"error_code": 4010, "code": "ACCOUNT_EXPIRED",
                                  "billing_period": "monthly"},
                        "headers": {"subscription-expire-date": "1735689600"}})",
                    ProfileSubscriptionExpired{AccountExpiry{
                        .billingPeriod = "monthly",
                        .expiresAt = QDateTime::fromSecsSinceEpoch(1735689600, QTimeZone::utc())}},
                    "subscription expired with no renewal available (verdict; cf-ray -)"},
        VerdictCase{"UnavailableWithRetry", R"({"error": {"error_code": 4012, "retry_after": 90}})",
                    ProfileAccountUnavailable{"UNKNOWN", std::chrono::seconds(90)},
                    "account unavailable (UNKNOWN, retry after 90s; cf-ray -)"},
        VerdictCase{"Suspended",
                    R"({"error": {"error_code": 4010, "code": "ACCOUNT_SUSPENDED",
                                  "retry_after": 86401}})",
                    ProfileAccountUnavailable{"ACCOUNT_SUSPENDED", std::nullopt},
                    "account unavailable (ACCOUNT_SUSPENDED; cf-ray -)"},
        VerdictCase{"CodeFromTheHeader",
                    R"({"error": {"error_code": 4012},
                        "headers": {"subscription-account-code": "ACCOUNT_BANNED"}})",
                    ProfileAccountUnavailable{"ACCOUNT_BANNED", std::nullopt},
                    "account unavailable (ACCOUNT_BANNED; cf-ray -)"},
        // Another code is a configuration, which the core then refuses.
        VerdictCase{"OtherCode", R"({"error": {"error_code": 4013}})",
                    ProfileInvalidConfig{.message = "FAILED configuration has no outbounds"},
                    "subscription answered with a config (cf-ray -)"},
        VerdictCase{"NotJson", R"({"text": "{error_code"})",
                    ProfileInvalidConfig{.message = "FAILED configuration is not valid JSON"},
                    "subscription answered with a config (cf-ray -)"},
        // Refused before anything is handed to the core.
        VerdictCase{
            "NestedPastTheBound", R"({"text": ")" + std::string(200'000, '[') + R"("})",
            ProfileInvalidConfig{.message = "the JSON text is nested more than 128 levels deep"},
            "subscription answered with a config (cf-ray -)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubscriptionFetchTest, ABadStatusIsLoggedWithItsRayAndFailsUnexpected) {
  FetchWorld world(subscriptions(
      R"({"/sub/gone": {"status": 404, "text": "no", "headers": {"cf-ray": "x9"}}})"));
  const auto done = world.fetch("/sub/gone");
  ASSERT_FALSE(done);
  ASSERT_TRUE(std::holds_alternative<ProfileUnexpected>(done.error()));
  EXPECT_THAT(std::get<ProfileUnexpected>(done.error()).error, HasSubstr("404"));
  EXPECT_TRUE(log.has("profile_parser", "subscription request answered 404 (cf-ray x9)"));
  EXPECT_TRUE(world.rows().empty());
}

TEST_F(SubscriptionFetchTest, BrokenStalledOrOversizeAnswersFailWithoutStoringAnything) {
  FetchWorld world(
      Json{{"subscription",
            {{"/sub/cut", {{"text", "a body that breaks off half way"}, {"behaviour", "truncate"}}},
             {"/sub/stall", {{"behaviour", "stall"}}},
             {"/sub/big", {{"text", std::string(17 * 1024 * 1024, 'x')}}}}}});
  expectUnexpectedAndNothingStored(world, {"/sub/cut", "/sub/stall", "/sub/big"});
}

TEST_F(SubscriptionFetchTest, AHeaderThatCannotBeReadFailsTheFetchAndStoresNothing) {
  FetchWorld world(subscriptions(
      R"({"/sub/title": )" + answerWith(R"({"profile-title": "base64:not base64"})") +
      R"(, "/sub/interval": )" + answerWith(R"({"profile-update-interval": "12h"})") +
      R"(, "/sub/userinfo": )" + answerWith(R"({"subscription-userinfo": "upload=1;"})") + "}"));
  expectUnexpectedAndNothingStored(world, {"/sub/title", "/sub/interval", "/sub/userinfo"});
}

TEST_F(SubscriptionFetchTest, ACancelDuringTheGetEndsAsCancelByUserAndStoresNothing) {
  FetchWorld world(subscriptions(R"({"/sub/slow": {"behaviour": "stall"}})"));
  foundation::CancelToken cancel;
  QTimer::singleShot(200, [cancel]() mutable { cancel.cancel(); });
  const auto done = world.fetch("/sub/slow", {.cancel = cancel});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), ProfileFailure(ProfileCancelByUser{}));
  EXPECT_TRUE(world.rows().empty());
}

TEST_F(SubscriptionFetchTest, ACancelDuringTheNestedFetchesCancelsTheWholeFetch) {
  FetchWorld world(subscriptions(R"({
      "/sub/list": {"lines": [{"path": "/sub/part"}, {"path": "/sub/slow-part"}]},
      "/sub/part": {"text": "vless://a"},
      "/sub/slow-part": {"behaviour": "stall"}})"));
  foundation::CancelToken cancel;
  QTimer::singleShot(300, [cancel]() mutable { cancel.cancel(); });
  const auto done = world.fetch("/sub/list", {.cancel = cancel});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), ProfileFailure(ProfileCancelByUser{}));
  EXPECT_TRUE(world.rows().empty());
  EXPECT_TRUE(world.configFiles().isEmpty());
}

TEST_F(SubscriptionFetchTest, ARepeatedHeaderCountsAsAbsentForTheNameRule) {
  FetchWorld world(subscriptions(R"({"/sub/named.yaml": )" +
                                 answerWith(R"({"profile-title": ["One", "Two"]})") + "}"));
  ASSERT_TRUE(world.fetch("/sub/named.yaml"));
  EXPECT_EQ(world.onlyProfile()->name, "named");
  EXPECT_EQ(*world.onlyProfile()->populatedHeaders->find("profile-title"),
            nlohmann::json::array({"One", "Two"}));
}

TEST_F(SubscriptionFetchTest, AnImportCapturesTheFallbackAddressAndItsLink) {
  FetchWorld world(subscriptions(R"({"/sub/main": )" +
                                 answerWith(R"({"fallback-url": {"cryptolink": "/sub/backup"}})") +
                                 "}"));
  ASSERT_TRUE(world.fetch("/sub/main"));
  const auto profile = world.onlyProfile();
  EXPECT_EQ(profile->fallbackUrl, world.url("/sub/backup"));
  ASSERT_TRUE(profile->fallbackSourceToken);
  EXPECT_TRUE(profile->fallbackSourceToken->starts_with("vesk://import/"));
  EXPECT_TRUE(log.has("profile_parser", "capturing fallback URL on import (host: 127.0.0.1)"));
}

// ---- refresh of a stored profile --------------------------------------------------------------

class SubscriptionRefreshTest : public SubscriptionFetchTest {
 protected:
  // Imports /sub/main with a fallback at /sub/backup, then serves `main` and `backup` instead.
  void importThenServe(FetchWorld& world, const std::string& main, const std::string& backup) {
    world.scenario(subscriptions(
        R"({"/sub/main": )" +
        answerWith(R"({"profile-title": "Main", "fallback-url": {"cryptolink": "/sub/backup"}})") +
        "}"));
    ASSERT_TRUE(world.fetch("/sub/main", {.sourceToken = world.link("/sub/main")}));
    world.scenario(
        subscriptions(R"({"/sub/main": )" + main + R"(, "/sub/backup": )" + backup + "}"));
    world.server().requests().clear();
    log.clear();
  }
};

TEST_F(SubscriptionRefreshTest, APrimaryThatFailsIsServedByTheFallbackWithoutMovingTheAddresses) {
  FetchWorld world;
  importThenServe(world, R"({"behaviour": "close"})",
                  answerWith(R"({"profile-title": "From backup"})"));
  const auto before = *world.onlyProfile();
  ASSERT_TRUE(
      world.fetch("/sub/main", {.signal = HubSignal::unreachable, .counters = HubCounters{2, 1}}));
  const auto after = *world.onlyProfile();
  EXPECT_EQ(after.name, "From backup");
  EXPECT_EQ(after.url, before.url);
  EXPECT_EQ(after.sourceToken, before.sourceToken);
  EXPECT_EQ(after.fallbackUrl, before.fallbackUrl);
  EXPECT_EQ(after.fallbackSourceToken, before.fallbackSourceToken);
  EXPECT_EQ(after.id, before.id);
  EXPECT_TRUE(after.active);
  EXPECT_TRUE(
      log.has("profile_parser",
              "primary subscription URL failed (127.0.0.1); attempting fallback (127.0.0.1)"));
  EXPECT_TRUE(log.has("profile_parser", "fallback subscription URL succeeded"));
  EXPECT_TRUE(
      log.has("profile_parser",
              "served by the fallback for this refresh; stored subscription URLs unchanged"));
  // A refresh carries the hub signal and counters, to the fallback too.
  const auto backup = world.requests("/sub/backup");
  ASSERT_EQ(backup.size(), 1u);
  EXPECT_EQ(backup[0].header("x-vesk-hub-signal"), "unreachable");
  EXPECT_EQ(backup[0].header("x-vesk-hub-checks"), "2");
  EXPECT_EQ(backup[0].header("x-vesk-hub-failures"), "1");
}

TEST_F(SubscriptionRefreshTest, AnAccountVerdictOfThePrimaryIsNotTakenToTheFallback) {
  FetchWorld world;
  importThenServe(world, R"({"error": {"error_code": 4011}})", answerWith("{}"));
  const auto done = world.fetch("/sub/main");
  ASSERT_FALSE(done);
  EXPECT_TRUE(std::holds_alternative<ProfileSubscriptionExpired>(done.error()));
  EXPECT_TRUE(world.requests("/sub/backup").empty());
}

TEST_F(SubscriptionRefreshTest, WhenTheFallbackFailsTooThePrimarysFailureIsTheResult) {
  FetchWorld world;
  importThenServe(world, R"({"status": 404, "text": "gone"})",
                  R"({"status": 500, "text": "down"})");
  const auto done = world.fetch("/sub/main");
  ASSERT_FALSE(done);
  EXPECT_THAT(foundation::textOf(done.error()), HasSubstr("404"));
  EXPECT_TRUE(
      log.has("profile_parser", "fallback URL also failed; surfacing original primary failure"));
  EXPECT_EQ(world.onlyProfile()->name, "Main");
}

TEST_F(SubscriptionRefreshTest, ARenewalRotatesTheAddressAndANewFallbackReplacesTheOld) {
  FetchWorld world;
  importThenServe(world, answerWith(R"({"new-url": {"cryptolink": "/sub/rotated"}})"),
                  answerWith("{}"));
  auto scenario = subscriptions(
      R"({"/sub/rotated": )" +
      answerWith(
          R"({"profile-title": "Rotated", "fallback-url": {"cryptolink": "/sub/backup2"}})") +
      "}");
  scenario["subscription"]["/sub/main"] =
      Json::parse(answerWith(R"({"new-url": {"cryptolink": "/sub/rotated"}})"));
  world.scenario(scenario);
  ASSERT_TRUE(world.fetch("/sub/main"));
  const auto profile = *world.onlyProfile();
  EXPECT_EQ(profile.url, world.url("/sub/rotated"));
  EXPECT_EQ(profile.name, "Rotated");
  EXPECT_EQ(profile.fallbackUrl, world.url("/sub/backup2"));
  EXPECT_TRUE(
      log.has("profile_parser", "rotating subscription URL on refresh (new host: 127.0.0.1)"));
  EXPECT_TRUE(log.has("profile_parser", "updating fallback URL on refresh (host: 127.0.0.1)"));
}

TEST_F(SubscriptionFetchTest, TwoFetchesOfOneAddressRunOneAfterTheOther) {
  FetchWorld world(
      subscriptions(std::string(R"({"/sub/twice": {"delayMs": 300, )") + kServed + "}}"));
  auto& fetcher = world.fetcher();
  std::optional<SubscriptionFetcher::Done> first;
  std::optional<SubscriptionFetcher::Done> second;
  auto run = [&](std::optional<SubscriptionFetcher::Done>& into) -> QCoro::Task<void> {
    into = co_await fetcher.fetchSubscription(world.url("/sub/twice"));
  };
  auto a = run(first);
  auto b = run(second);
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return first && second; }, std::chrono::seconds(30)));
  EXPECT_TRUE(*first);
  EXPECT_TRUE(*second);
  // Run at once, both would have added a profile; in turn the second refreshes the first's.
  EXPECT_EQ(world.rows().size(), 1u);
  EXPECT_EQ(world.requests("/sub/twice").size(), 2u);
}

TEST_F(SubscriptionFetchTest, AStoredAddressIsFoundOnlyByExactlyTheSameAddress) {
  FetchWorld world(subscriptions(std::string(R"({"/sub/a1c": {)") + kServed +
                                 R"(}, "/sub/a_c": {)" + kServed + "}}"));
  ASSERT_TRUE(world.fetch("/sub/a1c"));
  // With a pattern match "_" would take the stored profile for this one.
  EXPECT_FALSE(vesk::testing::await(world.repository().profileByUrl(world.url("/sub/a_c"))));
  EXPECT_FALSE(vesk::testing::await(world.repository().profileByUrl(world.url("/sub/A1C"))));
  EXPECT_FALSE(vesk::testing::await(world.repository().profileByUrl(world.url("/sub/a%"))));
  EXPECT_TRUE(vesk::testing::await(world.repository().profileByUrl(world.url("/sub/a1c"))));
}

}  // namespace
}  // namespace vesk::profiles
