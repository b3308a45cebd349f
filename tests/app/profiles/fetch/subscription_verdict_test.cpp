#include <gtest/gtest.h>

#include <ostream>

#include <QTimeZone>
#include "profiles/fetch/subscription_verdict.h"

#include "qt_printers.h"

namespace vesk::profiles {
namespace {

using namespace std::chrono_literals;

AnswerHeaders headersOf(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  AnswerHeaders headers;
  for (const auto& [name, value] : pairs) headers.add(name, value);
  return headers;
}

struct VerdictCase {
  const char* name;
  std::string body;
  AnswerHeaders headers;
  std::optional<SubscriptionVerdict> expected;
};

// Cases print as their names in test lists.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class ClassifySubscriptionErrorTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ClassifySubscriptionErrorTest, GivesTheBodysVerdict) {
  EXPECT_EQ(classifySubscriptionError(GetParam().body, GetParam().headers), GetParam().expected);
}

SubscriptionVerdict expired(bool legacy, std::optional<std::string> newUrl = std::nullopt) {
  return SubscriptionExpiredVerdict{.legacy = legacy, .newUrl = std::move(newUrl)};
}
SubscriptionVerdict unavailable(std::string code,
                                std::optional<foundation::Duration> retry = std::nullopt) {
  return SubscriptionUnavailableVerdict{.code = std::move(code), .retryAfter = retry};
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ClassifySubscriptionErrorTest,
    ::testing::Values(
        VerdictCase{"Expired4011", R"({"error_code": 4011})", {}, expired(false)},
        VerdictCase{"Legacy4010AsText",
                    R"( {"error_code": "4010", "new_url": " x "} )",
                    {},
                    expired(true, "x")},
        VerdictCase{"Expired4010WithItsCode",
                    R"({"error_code": 4010, "code": "ACCOUNT_EXPIRED", "new_url": ""})",
                    {},
                    expired(false)},
        VerdictCase{"Suspended4010",
                    R"({"error_code": 4010, "code": "ACCOUNT_SUSPENDED"})",
                    {},
                    unavailable("ACCOUNT_SUSPENDED")},
        VerdictCase{"CodeFromTheHeader", R"({"error_code": 4010})",
                    headersOf({{"subscription-account-code", " ACCOUNT_BANNED "}}),
                    unavailable("ACCOUNT_BANNED")},
        VerdictCase{"Unavailable4012WithRetry",
                    R"({"error_code": 4012, "retry_after": 90})",
                    {},
                    unavailable("UNKNOWN", 90s)},
        VerdictCase{"RetryBeyondADay",
                    R"({"error_code": 4012, "retry_after": 86401})",
                    {},
                    unavailable("UNKNOWN")},
        VerdictCase{"RetryFromTheHeader", R"({"error_code": 4012.7})",
                    headersOf({{"subscription-retry-after", "86400"}}),
                    unavailable("UNKNOWN", 86400s)},
        VerdictCase{
            "ZeroRetry", R"({"error_code": 4012, "retry_after": 0})", {}, unavailable("UNKNOWN")},
        VerdictCase{"EscapedKey", R"({"error\u005fcode": 4011})", {}, expired(false)},
        VerdictCase{"OtherCode", R"({"error_code": 4013})", {}, std::nullopt},
        VerdictCase{"CodeOfTheWrongKind", R"({"error_code": true})", {}, std::nullopt},
        VerdictCase{"NoCode", R"({"outbounds": []})", {}, std::nullopt},
        VerdictCase{"NotJson", "{error_code: 4011", {}, std::nullopt},
        VerdictCase{"NotAnObject", R"([{"error_code": 4011}])", {}, std::nullopt},
        VerdictCase{"Configuration", "vless://x\nvless://y", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountExpiryTest, ReadsEachDetailFromTheBodyElseItsHeader) {
  const auto body = nlohmann::json::parse(R"({
      "payment_provider": " stripe ", "billing_period": "", "expires_at": 1735689600,
      "ended_at": 1735689600123, "manage_url": "http://plain.example/m",
      "renew_url": "https://renew.example/r", "store_status": 5})");
  const auto details =
      readAccountExpiry(body, headersOf({{"subscription-billing-period", "monthly"},
                                         {"subscription-account-id", "acc-1"},
                                         {"subscription-store-status", "lapsed"},
                                         {"subscription-manage-url", "https://manage.example/m"}}));
  EXPECT_EQ(details.paymentProvider, "stripe");
  EXPECT_EQ(details.billingPeriod, "monthly");
  EXPECT_EQ(details.accountId, "acc-1");
  EXPECT_EQ(details.storeStatus, "lapsed");
  EXPECT_EQ(details.expiresAt, QDateTime::fromSecsSinceEpoch(1735689600, QTimeZone::utc()));
  EXPECT_EQ(details.endedAt, QDateTime::fromMSecsSinceEpoch(1735689600123, QTimeZone::utc()));
  // The body's value wins and is not https: no address at all.
  EXPECT_FALSE(details.manageUrl);
  EXPECT_EQ(details.renewUrl, "https://renew.example/r");
}

TEST(AccountExpiryTest, ZeroOrNegativeTimesAndHostlessAddressesAreNone) {
  const auto details = readAccountExpiry(
      nlohmann::json::parse(R"({"expires_at": 0, "ended_at": -5, "renew_url": "https:///x"})"),
      headersOf({{"subscription-expire-date", "-1"}}));
  EXPECT_FALSE(details.expiresAt);
  EXPECT_FALSE(details.endedAt);
  EXPECT_FALSE(details.renewUrl);
}

// Its JSON form is the stored account verdict's (tests/app/account/verdict).
TEST(AccountExpiryTest, TenToTheEleventhIsTheLastNumberOfSeconds) {
  const auto details = readAccountExpiry(
      nlohmann::json::parse(R"({"expires_at": 100000000000, "ended_at": 100000000001})"),
      headersOf({}));
  EXPECT_EQ(details.expiresAt, QDateTime::fromSecsSinceEpoch(100000000000, QTimeZone::utc()));
  EXPECT_EQ(details.endedAt, QDateTime::fromMSecsSinceEpoch(100000000001, QTimeZone::utc()));
}

TEST(AccountExpiryTest, ItsTextFormMasksItsAddressesAndTheAccountId) {
  const AccountExpiry details{
      .endedAt = QDateTime::fromSecsSinceEpoch(1735689600, QTimeZone::utc()),
      .renewUrl = "https://renew.example/r?token=secret",
      .accountId = "acct-secret-4711",
      .billingPeriod = "monthly"};
  const auto text = foundation::textOf(details);
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_NE(text.find("https://renew.example"), std::string::npos) << text;
}

}  // namespace
}  // namespace vesk::profiles
