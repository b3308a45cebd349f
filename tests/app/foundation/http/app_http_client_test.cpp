/*
 * Covers the rules around the HTTP client without sending a request: the user agent text, the
 * proxy rule of each mode and its parsing, which failures are worth a retry, and how the provider
 * builds the client. A port set on AppHttpClient flows into the rule text, which parseProxyRule
 * turns into an ordered list of routes. The provider builds its client from the app information,
 * so that has to be ready first.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <qcoro/qcorotimer.h>
#include "captured_log.h"
#include "event_loop.h"

#include "http/app_http_client.h"
#include "http/proxy_rule.h"
#include "providers/providers.h"

namespace vesk::foundation {
namespace {

using testing::await;

// The name has a space, which the user agent drops: "Vesk VPN" becomes "VeskVPN". The build number
// and system version do not appear in it.
AppInfoEntity appInfo() {
  return AppInfoEntity{.name = "Vesk VPN",
                       .version = "1.2.3",
                       .buildNumber = "45",
                       .operatingSystem = "windows",
                       .operatingSystemVersion = "10",
                       .environment = Environment::prod};
}

TEST(AppHttpClientTest, UserAgentText) {
  EXPECT_EQ(userAgent(appInfo()), "VeskVPN/1.2.3 (windows)");
}

TEST(AppHttpClientTest, ProxyRulesFollowThePort) {
  // Installed before the client is made, because the constructor already logs its port.
  testing::CapturedLog log;
  AppHttpClient client("UA");
  EXPECT_EQ(client.proxyPort(), 12334);
  EXPECT_TRUE(log.has("AppHttpClient", "setting proxy port: [12334]"));
  EXPECT_EQ(client.proxyRuleFor("proxy"), "PROXY localhost:12334");
  EXPECT_EQ(client.proxyRuleFor("direct"), "DIRECT");
  EXPECT_EQ(client.proxyRuleFor("both"), "PROXY localhost:12334; DIRECT");
  client.setProxyPort(4000);
  EXPECT_EQ(client.proxyRuleFor("both"), "PROXY localhost:4000; DIRECT");
  // The clients ask for their rule at each connection, so they see the new port too.
  EXPECT_EQ(client.client("proxy").currentProxyRule(), "PROXY localhost:4000");
  EXPECT_EQ(client.client("both").currentProxyRule(), "PROXY localhost:4000; DIRECT");
  EXPECT_EQ(client.client("direct").currentProxyRule(), "DIRECT");
  EXPECT_EQ(AppHttpClient::modes(), (std::vector<std::string>{"proxy", "direct", "both"}));
  // An unknown mode throws; it does not fall back to a direct connection.
  EXPECT_THROW(client.client("socks"), std::out_of_range);
  for (const auto& mode : AppHttpClient::modes()) {
    EXPECT_EQ(client.client(mode).userAgent(), "UA");
    EXPECT_EQ(client.client(mode).settings().timeouts.connect, std::chrono::seconds(15));
    EXPECT_EQ(client.client(mode).settings().timeouts.send, std::chrono::seconds(15));
    EXPECT_EQ(client.client(mode).settings().timeouts.receive, std::chrono::seconds(15));
    EXPECT_EQ(client.client(mode).settings().retryDelay, std::chrono::seconds(1));
  }
}

TEST(AppHttpClientTest, ParsesProxyRules) {
  using Routes = std::vector<ProxyRoute>;
  // A default ProxyRoute stands for a direct connection.
  EXPECT_EQ(parseProxyRule("DIRECT"), Routes{ProxyRoute{}});
  EXPECT_EQ(parseProxyRule("PROXY localhost:12334"), (Routes{{"localhost", 12334}}));
  EXPECT_EQ(parseProxyRule("PROXY localhost:12334; DIRECT"),
            (Routes{{"localhost", 12334}, ProxyRoute{}}));
  // Spaces around an entry are trimmed, and the brackets of an IPv6 address are taken off:
  // "[::1]:8080" gives host "::1" and port 8080.
  EXPECT_EQ(parseProxyRule(" PROXY [::1]:8080 ;DIRECT "), (Routes{{"::1", 8080}, ProxyRoute{}}));
  // Port 0, the SOCKS scheme and port 99999, which is above 65535, are each skipped. With no
  // usable entry left the list becomes one direct route, as it does for an empty rule.
  EXPECT_EQ(parseProxyRule("PROXY host:0; SOCKS x:1; PROXY host:99999"), Routes{ProxyRoute{}});
  EXPECT_EQ(parseProxyRule(""), Routes{ProxyRoute{}});
}

TEST(AppHttpClientTest, RetryPolicy) {
  auto answered = [](int status) {
    return HttpFailure{.kind = HttpFailureKind::badResponse,
                       .response = HttpResponse{.statusCode = status}};
  };
  for (int status :
       {408, 429, 500, 502, 503, 504, 440, 499, 460, 598, 599, 520, 521, 522, 523, 524, 525, 527})
    EXPECT_TRUE(isRetryable(answered(status))) << status;
  for (int status : {400, 401, 403, 404, 409, 418, 501, 505, 526, 300})
    EXPECT_FALSE(isRetryable(answered(status))) << status;
  // A bad response without an answer has no status to judge by and counts as retryable.
  EXPECT_TRUE(isRetryable(HttpFailure{.kind = HttpFailureKind::badResponse}));
  for (auto kind : {HttpFailureKind::connectionTimeout, HttpFailureKind::sendTimeout,
                    HttpFailureKind::receiveTimeout, HttpFailureKind::badCertificate,
                    HttpFailureKind::connectionError, HttpFailureKind::unknown})
    EXPECT_TRUE(isRetryable(HttpFailure{.kind = kind})) << enumName(kind);
  EXPECT_FALSE(isRetryable(HttpFailure{.kind = HttpFailureKind::cancelled}));
  // The format error decides over the kind: a plain unknown failure was retryable just above.
  EXPECT_FALSE(isRetryable(HttpFailure{.kind = HttpFailureKind::unknown, .formatError = true}));
}

TEST(AppHttpClientTest, ProviderNeedsTheAppInformation) {
  ProviderContainer container({environmentProvider.overrideWithValue(Environment::prod),
                               appInfoProvider.overrideWithValue(appInfo())});
  // The information comes from an asynchronous provider, so it is awaited before the client is
  // read. The second container shows what happens otherwise.
  await(container.future(appInfoProvider));
  const auto client = container.read(httpClientProvider);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->userAgent(), "VeskVPN/1.2.3 (windows)");
  EXPECT_EQ(client->proxyPort(), 12334);
  EXPECT_EQ(container.read(httpClientProvider), client);  // built once

  // The hour's sleep keeps the information pending at the moment the client is asked for.
  ProviderContainer early({appInfoProvider.overrideWith([](Ref&) -> QCoro::Task<AppInfoEntity> {
    co_await QCoro::sleepFor(std::chrono::hours(1));
    co_return AppInfoEntity{};
  })});
  EXPECT_THROW(early.read(httpClientProvider), std::logic_error);
}

}  // namespace
}  // namespace vesk::foundation
