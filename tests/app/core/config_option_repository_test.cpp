// The current VPN options from their preferences, and a profile's override of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "captured_log.h"
#include "core/config/config_option_preferences.h"
#include "core/config/config_option_repository.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "preferences/preferences_providers.h"

namespace vesk::core {
namespace {

using vesk::testing::await;

// Gives each test its own preference folder and container. Tests that need stored preferences
// write the file before their first call to repository(), because that call is what starts the
// loading.
class ConfigOptionRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test interval is otherwise drawn at random, so it is fixed at 25 minutes to let whole
    // option sets be compared for equality. The directories all point into the temporary folder,
    // which keeps the user's own preferences out of it.
    container = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{dir.path(), dir.path(), dir.path()}),
        foundation::environmentProvider.overrideWithValue(foundation::Environment::prod),
        urlTestIntervalProvider.overrideWithValue(std::chrono::minutes(25))});
  }
  // Opening with WriteOnly empties an existing file, so each call replaces the preferences whole.
  // The data is flushed when `file` goes out of scope, which is before any repository reads it.
  void writePreferences(const QByteArray& json) {
    QFile file(QDir(dir.path()).filePath(foundation::kPreferencesFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
  }
  std::shared_ptr<ConfigOptionRepository> repository() {
    return await(container->future(configOptionRepositoryProvider));
  }
  // The override result's error text, or "" on success.
  std::string failureText(const std::optional<std::string>& override) {
    const auto result = repository()->overrideConfigOptions(override);
    if (result) return "";
    // Expects the unexpected kind of failure with a text in it: std::get throws for another kind,
    // which fails the test.
    return *std::get<ConfigOptionUnexpected>(result.error()).error;
  }

  QTemporaryDir dir;
  vesk::testing::CapturedLog log;
  // Declared after `dir`, so the container is gone before the temporary folder is deleted.
  std::unique_ptr<foundation::ProviderContainer> container;
};

TEST_F(ConfigOptionRepositoryTest, CurrentOptionsAreTheDefaultsWithTheirPreferences) {
  const auto options = repository()->getConfigOption();
  // A default-constructed option set with the one overridden provider's value added; any other
  // field that strays from its default fails the comparison.
  TunnelConfigOption expected;
  expected.urlTestInterval = std::chrono::minutes(25);
  EXPECT_EQ(options, expected);
}

TEST_F(ConfigOptionRepositoryTest, PreferencesFillTheirFieldsAndRebuildTheOptions) {
  writePreferences(R"({"block-ads":false,"mtu":1400,"independent-dns-cache":false,)"
                   R"("connection-test-url":"https://1.1.1.1"})");
  auto repo = repository();
  auto options = repo->getConfigOption();
  EXPECT_FALSE(options.blockAds);
  EXPECT_EQ(options.mtu, 1400);
  EXPECT_FALSE(options.independentDnsCache);
  EXPECT_EQ(options.connectionTestUrl, "https://1.1.1.1");

  // The repository made before the change is kept on purpose: its next getConfigOption must show
  // the new values without being created again.
  await(container->notifier(mtuPreference())->updatePreference(1280));
  await(container->notifier(blockAdsPreference())->updatePreference(true));
  options = repo->getConfigOption();
  EXPECT_EQ(options.mtu, 1280);
  EXPECT_TRUE(options.blockAds);
}

TEST_F(ConfigOptionRepositoryTest, ABadConnectionTestUrlIsRefusedAndReadsAsTheDefault) {
  // Two ways in are tried: a bad value already in the file when it is loaded, and a blank one set
  // through the preference. Both must leave the first offered URL in effect.
  writePreferences(R"({"connection-test-url":"not a url"})");
  auto repo = repository();
  EXPECT_EQ(repo->getConfigOption().connectionTestUrl, connectionTestUrls().front());
  await(container->notifier(connectionTestUrlPreference())->updatePreference("   "));
  EXPECT_EQ(repo->getConfigOption().connectionTestUrl, connectionTestUrls().front());

  for (const auto& offered : connectionTestUrls()) EXPECT_TRUE(isValidConnectionTestUrl(offered));
  // Surrounding blanks, capitals in scheme and host, and an explicit port are accepted.
  EXPECT_TRUE(isValidConnectionTestUrl("  HTTPS://Check.Example.ORG:8443/generate_204  "));
  EXPECT_TRUE(isValidConnectionTestUrl("http://10.0.0.1/x"));
  for (const std::string bad :
       {"", "example.com", "mailto:a@b.c", "http://localhost/", "http://no-tld", "ftp://a b.com"})
    EXPECT_FALSE(isValidConnectionTestUrl(bad)) << bad;
}

TEST_F(ConfigOptionRepositoryTest, TheTestIntervalIsWholeMinutesFromTwentyToForty) {
  // A container without the fixture's overrides, so the real provider draws the value.
  foundation::ProviderContainer plain;
  const auto interval = plain.read(urlTestIntervalProvider);
  EXPECT_GE(interval, std::chrono::minutes(20));
  EXPECT_LE(interval, std::chrono::minutes(40));
  // The remainder is compared in microseconds, so a stray fraction of a second would be noticed
  // too.
  EXPECT_EQ(interval % std::chrono::minutes(1), std::chrono::microseconds(0));
  // Drawn once: the same value while the provider lives.
  EXPECT_EQ(plain.read(urlTestIntervalProvider), interval);
  TunnelConfigOption options;
  options.urlTestInterval = interval;
  // The JSON carries whole seconds: 20 minutes become 1200 and 40 become 2400.
  const auto seconds = options.toJson()["url-test-interval"].get<int>();
  EXPECT_GE(seconds, 1200);
  EXPECT_LE(seconds, 2400);
  EXPECT_EQ(seconds % 60, 0);
}

TEST_F(ConfigOptionRepositoryTest, AnOverrideChangesANestedOptionAndKeepsTheRest) {
  auto repo = repository();
  const auto base = repo->getConfigOption();
  // The override names one field of a nested object. Merging must go into that object; replacing
  // it whole would reset the other TLS settings to their defaults.
  const auto result = repo->overrideConfigOptions(R"({"tls-tricks":{"enable-fragment":true}})");
  ASSERT_TRUE(result.has_value());
  auto expected = base;
  expected.tlsTricks.enableFragment = true;
  EXPECT_EQ(*result, expected);
}

TEST_F(ConfigOptionRepositoryTest, AnOverrideReplacesListsAndScalarsWhole) {
  auto repo = repository();
  // The rule list becomes exactly the one given, with nothing merged in. A port of 0 is taken as a
  // value and not as "unset", and a key that the options do not have causes no failure.
  const auto result = repo->overrideConfigOptions(
      R"({"rules":[{"domains":"example.com","outbound":"bypass"}],"enable-tun":false,)"
      R"("mixed-port":0,"unknown-key":1})");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(
      result->rules,
      (std::vector<TunnelRule>{{.domains = "example.com", .outbound = RuleOutbound::bypass}}));
  EXPECT_FALSE(result->enableTun);
  EXPECT_EQ(result->mixedPort, 0);
}

TEST_F(ConfigOptionRepositoryTest, AnOverrideWithoutABraceIsIgnored) {
  auto repo = repository();
  const auto base = repo->getConfigOption();
  // None of these contains a "{", so they are passed over without being parsed and the base
  // options come back as a success. Even "[1, 2]" goes this way, though it is valid JSON.
  for (const std::optional<std::string>& ignored :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("mixed-port=0"), std::optional<std::string>("[1, 2]")}) {
    const auto result = repo->overrideConfigOptions(ignored);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, base);
  }
}

TEST_F(ConfigOptionRepositoryTest, ABadOverrideIsAConfigOptionFailure) {
  EXPECT_EQ(failureText(R"({"log-level":"loud"})"),
            "`loud` is not one of the supported values: trace, debug, info, warn, error, fatal, "
            "panic");
  EXPECT_EQ(failureText(R"({"tls-tricks":{"padding-size":"1-2-3"}})"), "Invalid range: 1-2-3");
  EXPECT_EQ(failureText(R"({"mtu":true})"), "\"mtu\": type 'bool' is not a subtype of type 'num'");
  // An array as well, but with a brace inside, so it is parsed and then refused for not being an
  // object.
  EXPECT_EQ(failureText(R"([{"mtu":1}])"), "a profile override must be a JSON object");
  // This message is not pinned to a wording; it is enough that there is one.
  EXPECT_FALSE(failureText("{not json").empty());
  // The text form of the failure.
  const auto result = repository()->overrideConfigOptions(R"({"warp":{"mode":"x"}})");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(foundation::textOf(result.error()),
            "ConfigOptionFailure.unexpected(error: `x` is not one of the supported values: "
            "proxy_over_warp, warp_over_proxy, stackTrace: null)");
}

}  // namespace
}  // namespace vesk::core
