/*
 * Pins down how an account verdict is turned into text, compared, written as JSON and read back.
 * The tests build verdicts from a fully filled or an empty AccountExpiry and compare whole strings
 * or whole values, so a changed key order, time format or extra field shows up. Reading is covered
 * from two sides: written records must come back equal, and damaged ones must give a defined
 * result. That result is a verdict with the bad parts left out, the active verdict, or an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QTimeZone>

#include "account/verdict/account_state_json.h"
#include "account_test_support.h"

namespace vesk::account {
namespace {

using test::utcAt;
using namespace std::chrono;

QDateTime utcSeconds(std::int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// Sets all the fields the JSON form lists, so one that is lost in writing, reading or comparing is
// noticed. The times are 2024-05-01 and 2024-06-01, both at 10:00 UTC, and both links carry a
// query value that the text form must not show.
AccountExpiry fullExpiry() {
  return AccountExpiry{.storeStatus = "revoked",
                       .endedAt = utcSeconds(1714557600),
                       .renewUrl = "https://pay.example/renew?token=t-1",
                       .accountId = "acct-4711",
                       .paymentProvider = "google_play",
                       .billingPeriod = "monthly",
                       .expiresAt = utcSeconds(1717236000),
                       .manageUrl = "https://manage.example/plan?session=s-1"};
}

TEST(AccountStateJsonTest, TextFormsNameTheVerdictAndHideTheAccountsSecrets) {
  EXPECT_EQ(accountStateText(AccountActive{}), "AccountActive");
  // `since` is printed with three decimals when it falls on a whole millisecond and with six
  // otherwise: 123000 microseconds give .123, while 5 give .000005. The manage link is cut down to
  // its host.
  const AccountExpired expired{.details = fullExpiry(),
                               .since = utcAt(2024, 6, 1, 10, 0, 0, 123000)};
  EXPECT_EQ(accountStateText(expired),
            "AccountExpired(AccountExpiry(google_play, monthly, 2024-06-01T10:00:00.000Z, "
            "manage.example), since 2024-06-01T10:00:00.123Z)");
  EXPECT_EQ(
      accountStateText(AccountExpired{.details = {}, .since = utcAt(2024, 6, 1)}),
      "AccountExpired(AccountExpiry(null, null, null, null), since 2024-06-01T00:00:00.000Z)");
  EXPECT_EQ(accountStateText(AccountUnavailable{.code = "ACCOUNT_SUSPENDED",
                                                .since = utcAt(2024, 6, 1, 0, 0, 0, 5)}),
            "AccountUnavailable(ACCOUNT_SUSPENDED, since 2024-06-01T00:00:00.000005Z)");
  const auto text = accountStateText(expired);
  // The exact comparison above already excludes these; the loop keeps guarding them if the text
  // form is changed along with its expected string. "/plan" stands for the link's path, which is
  // hidden as well as its query.
  for (const char* secret : {"acct-4711", "token=t-1", "session=s-1", "revoked", "/plan"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST(AccountStateJsonTest, EqualityComparesVariantDetailsAndSince) {
  const AccountState expired = AccountExpired{.details = fullExpiry(), .since = utcAt(2024, 6, 1)};
  EXPECT_EQ(AccountState(AccountActive{}), AccountState(AccountActive{}));
  EXPECT_EQ(expired,
            AccountState(AccountExpired{.details = fullExpiry(), .since = utcAt(2024, 6, 1)}));
  // Dropping a single optional field is enough to make two verdicts differ.
  auto otherDetails = fullExpiry();
  otherDetails.renewUrl.reset();
  EXPECT_NE(expired,
            AccountState(AccountExpired{.details = otherDetails, .since = utcAt(2024, 6, 1)}));
  // One microsecond apart counts as different, so comparing at millisecond precision would fail
  // here.
  EXPECT_NE(expired, AccountState(AccountExpired{.details = fullExpiry(),
                                                 .since = utcAt(2024, 6, 1, 0, 0, 0, 1)}));
  // The same instant in another zone is the same time.
  auto shifted = fullExpiry();
  // 10:00 UTC becomes 15:00 at UTC+5. QDateTime compares instants, so the verdicts stay equal.
  shifted.expiresAt = shifted.expiresAt->toTimeZone(QTimeZone(3600 * 5));
  EXPECT_EQ(expired, AccountState(AccountExpired{.details = shifted, .since = utcAt(2024, 6, 1)}));
  EXPECT_NE(AccountState(AccountUnavailable{.code = "A", .since = utcAt(2024, 6, 1)}),
            AccountState(AccountUnavailable{.code = "B", .since = utcAt(2024, 6, 1)}));
  EXPECT_NE(AccountState(AccountUnavailable{.code = "A", .since = utcAt(2024, 6, 1)}),
            AccountState(AccountActive{}));
}

// The dumped strings are compared, so key order is part of the format. `detectedAt` is ISO text,
// whereas the times inside the details are whole seconds since the epoch.
TEST(AccountStateJsonTest, EveryJsonFormInItsOrder) {
  EXPECT_EQ(accountStateToJson(AccountActive{}).dump(), R"({"kind":"active"})");
  EXPECT_EQ(
      accountStateToJson(AccountUnavailable{.code = "ACCOUNT_DELETED",
                                            .since = utcAt(2024, 6, 1, 8, 30, 0, 250000)})
          .dump(),
      R"({"kind":"unavailable","detectedAt":"2024-06-01T08:30:00.250Z","code":"ACCOUNT_DELETED"})");
  EXPECT_EQ(
      accountStateToJson(
          AccountExpired{.details = fullExpiry(), .since = utcAt(2024, 6, 1, 0, 0, 0, 7)})
          .dump(),
      R"({"kind":"expired","detectedAt":"2024-06-01T00:00:00.000007Z","details":{)"
      R"("paymentProvider":"google_play","billingPeriod":"monthly","expiresAt":1717236000,)"
      R"("manageUrl":"https://manage.example/plan?session=s-1","accountId":"acct-4711",)"
      R"("storeStatus":"revoked","endedAt":1714557600,"renewUrl":"https://pay.example/renew?token=t-1"}})");
  // Absent fields are written as null and not left out, so the object has the same keys whatever
  // is known.
  EXPECT_EQ(accountExpiryToJson(AccountExpiry{}).dump(),
            R"({"paymentProvider":null,"billingPeriod":null,"expiresAt":null,"manageUrl":null,)"
            R"("accountId":null,"storeStatus":null,"endedAt":null,"renewUrl":null})");
}

TEST(AccountStateJsonTest, WrittenVerdictsReadBackEqual) {
  // The odd microsecond values, 456789 and 999, come back only if writer and reader both keep six
  // decimals: 999 is written as .000999.
  const std::vector<AccountState> verdicts{
      AccountExpired{.details = fullExpiry(), .since = utcAt(2024, 6, 1, 1, 2, 3, 456789)},
      AccountExpired{.details = {}, .since = utcAt(2024, 6, 1)},
      AccountUnavailable{.code = "ACCOUNT_SUSPENDED",
                         .since = utcAt(1999, 12, 31, 23, 59, 59, 999)},
      AccountActive{},
  };
  for (const auto& verdict : verdicts) {
    auto record = accountStateToJson(verdict);
    // An active verdict is written without a time. The one added here must not change what is read
    // back.
    if (isAccountActive(verdict)) record["detectedAt"] = "2024-01-01T00:00:00.000Z";
    const auto read = accountStateFromJson(record);
    // Has to be an ASSERT, since the next line dereferences the result. On failure the reader's
    // reason is printed.
    ASSERT_TRUE(read) << read.error().reason;
    EXPECT_EQ(*read, verdict) << accountStateText(verdict);
  }
}

TEST(AccountStateJsonTest, MalformedRecordsReadAsThePartsOfThemThatHold) {
  struct Case {
    const char* record;
    std::string expected;  // the text form, or "unreadable"
  };
  // An expired record survives missing or non-object details, but an unavailable one without a
  // non-empty string code falls back to active. The code is kept untrimmed, as " X " shows. A
  // `detectedAt` that is absent or unparsable text also gives active, while null or a number makes
  // the record unreadable. An offset is converted: 12:00+02:00 becomes 10:00 UTC. The last row
  // shows that an out-of-range `expiresAt` fails the whole record, not just its field.
  const std::vector<Case> cases{
      {R"({"kind":"expired","detectedAt":"2024-06-01T00:00:00.000Z","details":"gone"})",
       "AccountExpired(AccountExpiry(null, null, null, null), since 2024-06-01T00:00:00.000Z)"},
      {R"({"kind":"expired","detectedAt":"2024-06-01T00:00:00.000Z"})",
       "AccountExpired(AccountExpiry(null, null, null, null), since 2024-06-01T00:00:00.000Z)"},
      {R"({"kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":""})",
       "AccountActive"},
      {R"({"kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":5})",
       "AccountActive"},
      {R"({"kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z"})", "AccountActive"},
      {R"({"kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":" X "})",
       "AccountUnavailable( X , since 2024-06-01T00:00:00.000Z)"},
      {R"({"kind":"expired","detectedAt":"yesterday","details":{}})", "AccountActive"},
      {R"({"kind":"expired","details":{}})", "AccountActive"},
      {R"({"kind":"expired","detectedAt":null,"details":{}})", "unreadable"},
      {R"({"kind":"expired","detectedAt":1717200000,"details":{}})", "unreadable"},
      {R"({"kind":"paused","detectedAt":"2024-06-01T00:00:00.000Z"})", "AccountActive"},
      {R"({"detectedAt":"2024-06-01T00:00:00.000Z"})", "AccountActive"},
      {R"({"kind":7,"detectedAt":"2024-06-01T00:00:00.000Z"})", "AccountActive"},
      {R"({"kind":"active","detectedAt":"2024-06-01T00:00:00.000Z"})", "AccountActive"},
      {R"({"kind":"expired","detectedAt":"2024-06-01T12:00:00+02:00","details":{}})",
       "AccountExpired(AccountExpiry(null, null, null, null), since 2024-06-01T10:00:00.000Z)"},
      {R"({"kind":"expired","detectedAt":"2024-06-01T00:00:00.000Z","details":{"expiresAt":8640000000000001}})",
       "unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto read = accountStateFromJson(Json::parse(c.record));
    EXPECT_EQ(read ? accountStateText(*read) : std::string("unreadable"), c.expected);
  }
}

TEST(AccountStateJsonTest, DetailsAreReadTolerantly) {
  struct Case {
    const char* details;
    // Fields a row doesn't name are expected to be absent, because the whole value is compared.
    AccountExpiry expected;
  };
  const auto y2023 = utcSeconds(1700000000);
  // Numbers up to 100000000000 are taken as seconds and larger ones as milliseconds, so
  // 100000000001 lands in 1973. Fractions are cut off: 1700000000999 and 1700000000.7 both give
  // 1700000000. Zero, negative and non-numeric times are dropped. Links need https in either
  // letter case and a host; text is trimmed, and blank or non-string values count as absent.
  const std::vector<Case> cases{
      {R"({"expiresAt":1700000000})", {.expiresAt = y2023}},
      {R"({"expiresAt":1700000000000})", {.expiresAt = y2023}},
      {R"({"expiresAt":1700000000999})", {.expiresAt = y2023}},
      {R"({"expiresAt":" 1700000000 "})", {.expiresAt = y2023}},
      {R"({"expiresAt":1700000000.7})", {.expiresAt = y2023}},
      {R"({"expiresAt":100000000000})", {.expiresAt = utcSeconds(100000000000)}},
      {R"({"expiresAt":100000000001})",
       {.expiresAt = QDateTime::fromString("1973-03-03T09:46:40.000Z", Qt::ISODateWithMs)}},
      {R"({"expiresAt":0,"endedAt":-5})", {}},
      {R"({"expiresAt":"soon","endedAt":true})", {}},
      {R"({"expiresAt":null,"endedAt":[1]})", {}},
      {R"({"manageUrl":"http://manage.example/","renewUrl":"https:///renew"})", {}},
      {R"({"manageUrl":" https://manage.example/x ","renewUrl":"HTTPS://pay.example"})",
       {.renewUrl = "HTTPS://pay.example", .manageUrl = "https://manage.example/x"}},
      {R"({"paymentProvider":"  ","billingPeriod":7,"accountId":" a-1 ","storeStatus":""})",
       {.accountId = "a-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details);
    const auto read = accountExpiryFromJson(Json::parse(c.details));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, c.expected);
  }
  // Shows how far the seconds range reaches: the largest number still read as seconds lies in the
  // year 5138.
  EXPECT_EQ(utcSeconds(100000000000).date().year(), 5138);
}

}  // namespace
}  // namespace vesk::account
