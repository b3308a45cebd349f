/*
 * Fixes the exact wording shown about a plan: dates, period names, the sentence for an ended plan,
 * the summary lines and the sentence for an account that can't be used. The functions take the
 * texts, and where it matters the current time, as arguments, so the tests use the English table
 * and a fixed moment instead of the system clock. The two longer rule sets are tables of cases,
 * each run as a test of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "account/plan/plan_texts.h"
#include "i18n/app_texts.h"

namespace vesk::account {
namespace {

using profiles::AccountExpiry;

std::shared_ptr<const i18n::AppTexts> english() {
  // Built on the first call and kept until the program ends, so a reference taken through the
  // temporary pointer stays valid in the tests.
  static const auto texts = std::make_shared<const i18n::AppTexts>(i18n::englishTable());
  return texts;
}

// Noon UTC: the same calendar day in every time zone the tests run in.
QDateTime day(int year, int month, int dayOfMonth) {
  return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), Qt::UTC);
}

// The "now" of these tests. Cases near a limit are written as offsets from it, so changing it also
// changes the dates expected in the summary table.
const QDateTime kNow = day(2025, 6, 1);

TEST(FormatPlanDateTest, TheMediumFormOfTheLocale) {
  EXPECT_EQ(formatPlanDate(day(2025, 3, 7), i18n::AppLocale::en), "Mar 7, 2025");
  // Month and day are written without a leading zero in both locales.
  EXPECT_EQ(formatPlanDate(day(2025, 3, 7), i18n::AppLocale::zhCn), "2025年3月7日");
  EXPECT_EQ(formatPlanDate(day(2025, 12, 31), i18n::AppLocale::en), "Dec 31, 2025");
}

TEST(PlanPeriodNameTest, KnownPeriodsByNameOthersUnchanged) {
  const auto& texts = *english();
  EXPECT_EQ(planPeriodName(texts, std::nullopt), std::nullopt);
  EXPECT_EQ(planPeriodName(texts, "monthly"), "Monthly");
  // Two spellings of the same period lead to one name.
  EXPECT_EQ(planPeriodName(texts, "quarter"), "Quarterly");
  EXPECT_EQ(planPeriodName(texts, "quarterly"), "Quarterly");
  EXPECT_EQ(planPeriodName(texts, "annual"), "Annual");
  // Exact: another case is another value.
  EXPECT_EQ(planPeriodName(texts, "Monthly"), "Monthly");
  // This case shows that letter case matters: "Monthly" above would read the same whether it was
  // matched or passed through, while "ANNUAL" would have become "Annual".
  EXPECT_EQ(planPeriodName(texts, "ANNUAL"), "ANNUAL");
  EXPECT_EQ(planPeriodName(texts, "fortnight"), "fortnight");
}

TEST(HasPlanExpiredTest, OnlyAKnownExpiryNotAfterNow) {
  // Without an expiry there is nothing to compare, and the plan counts as not expired.
  EXPECT_FALSE(hasPlanExpired(AccountExpiry{}, kNow));
  // The limit itself belongs to the expired side: an expiry equal to now has passed, one a second
  // later has not.
  EXPECT_TRUE(hasPlanExpired(AccountExpiry{.expiresAt = kNow}, kNow));
  EXPECT_TRUE(hasPlanExpired(AccountExpiry{.expiresAt = kNow.addSecs(-1)}, kNow));
  EXPECT_FALSE(hasPlanExpired(AccountExpiry{.expiresAt = kNow.addSecs(1)}, kNow));
}

// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits and underscores. Fields of details that a case leaves out stay empty.
struct PlanEndCase {
  const char* name;
  AccountExpiry details;
  const char* expected;
};

class PlanEndTextTest : public ::testing::TestWithParam<PlanEndCase> {};

TEST_P(PlanEndTextTest, TheFirstRuleThatAppliesPicksTheSentence) {
  EXPECT_EQ(planEndText(*english(), GetParam().details, kNow), GetParam().expected);
}

// The cases pin the order of the rules. A "revoked" status wins over an expiry and a period, and
// "billing_retry" wins over an end date. After these, an end date reads as ended early without
// being weighed against the expiry: Mar 7 is later than the Feb 1 expiry in that case. Then a
// passed expiry names the plan by its period in lower case, or says "subscription" when there is
// none. An expiry still ahead, or no data, falls through to the general sentence.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlanEndTextTest,
    ::testing::Values(
        PlanEndCase{"RefundedWithAnEndEvenWithAnExpiry",
                    {.storeStatus = "revoked",
                     .endedAt = day(2025, 3, 7),
                     .billingPeriod = "monthly",
                     .expiresAt = day(2025, 2, 1)},
                    "Your purchase was refunded and your plan ended on Mar 7, 2025."},
        PlanEndCase{"RefundedWithoutAnEnd",
                    {.storeStatus = "revoked", .expiresAt = day(2025, 2, 1)},
                    "Your purchase was refunded and your plan has ended."},
        PlanEndCase{"BillingRetryHidesTheEnd",
                    {.storeStatus = "billing_retry", .endedAt = day(2025, 3, 7)},
                    "Your last payment didn't go through. Update your payment method to keep "
                    "your plan."},
        PlanEndCase{"EndedEarly",
                    {.endedAt = day(2025, 3, 7), .expiresAt = day(2025, 2, 1)},
                    "Your plan ended early on Mar 7, 2025."},
        PlanEndCase{"MonthlyPlanEnded",
                    {.billingPeriod = "monthly", .expiresAt = day(2025, 5, 2)},
                    "Your monthly plan ended on May 2, 2025."},
        PlanEndCase{"QuarterNamesTheQuarterlyPlan",
                    {.billingPeriod = "quarter", .expiresAt = day(2025, 5, 2)},
                    "Your quarterly plan ended on May 2, 2025."},
        PlanEndCase{"AnUnknownPeriodInLowerCase",
                    {.billingPeriod = "Fortnight", .expiresAt = day(2025, 5, 2)},
                    "Your fortnight plan ended on May 2, 2025."},
        PlanEndCase{
            "NoPeriod", {.expiresAt = day(2025, 5, 2)}, "Your subscription ended on May 2, 2025."},
        PlanEndCase{"AnExpiryAnHourAhead",
                    {.billingPeriod = "monthly", .expiresAt = kNow.addSecs(3600)},
                    "Your subscription has ended."},
        PlanEndCase{"NothingKnown", {}, "Your subscription has ended."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty period leaves out the second line; any text, known or not, adds it. The name has to be
// unique here too, as it ends up in the test's name.
struct SummaryCase {
  const char* name;
  QDateTime expire;
  bool renews;
  std::optional<std::string> period;
  const char* expected;
};

class PlanSummaryTextTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(PlanSummaryTextTest, OneOrTwoLines) {
  // The expiry is the one field set on info; whether the plan renews and its period come in as
  // separate arguments.
  profiles::SubscriptionInfo info;
  info.expire = GetParam().expire;
  EXPECT_EQ(planSummaryText(info, *english(), GetParam().renews, GetParam().period, kNow),
            GetParam().expected);
}

// The renews flag picks both the label, "Renew date" or "Plan expiry", and the ending of the
// second line, "Auto-renew" or "Manual renew". An expiry 400 days ahead is shown as "Never", while
// 365 days and one hour still give a date: noon on Jun 1, 2025 becomes 13:00 on Jun 1, 2026. A
// passed expiry keeps its date and the same label.
INSTANTIATE_TEST_SUITE_P(
    Summaries, PlanSummaryTextTest,
    ::testing::Values(SummaryCase{"ExpiryAheadManual", day(2025, 7, 1), false, std::nullopt,
                                  "Plan expiry: Jul 1, 2025"},
                      SummaryCase{"ExpiryAheadRenewing", day(2025, 7, 1), true, std::nullopt,
                                  "Renew date: Jul 1, 2025"},
                      SummaryCase{"FourHundredDaysIsNever", kNow.addDays(400), false, std::nullopt,
                                  "Plan expiry: Never"},
                      SummaryCase{"FourHundredDaysRenewingIsNever", kNow.addDays(400), true,
                                  std::nullopt, "Renew date: Never"},
                      SummaryCase{"ThreeHundredSixtyFiveDaysStillADate",
                                  kNow.addDays(365).addSecs(3600), false, std::nullopt,
                                  "Plan expiry: Jun 1, 2026"},
                      SummaryCase{"APassedExpiryStillShowsItsDate", day(2025, 5, 2), false,
                                  std::nullopt, "Plan expiry: May 2, 2025"},
                      SummaryCase{"QuarterRenewing", day(2025, 7, 1), true, "quarter",
                                  "Renew date: Jul 1, 2025\nQuarterly · Auto-renew"},
                      SummaryCase{"ARawPeriodManual", day(2025, 7, 1), false, "fortnight",
                                  "Plan expiry: Jul 1, 2025\nfortnight · Manual renew"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountUnavailableTextTest, ByTheExactCode) {
  const auto& texts = *english();
  EXPECT_EQ(accountUnavailableText(texts, "ACCOUNT_SUSPENDED"),
            "This account has been suspended. Contact us and we'll look into it.");
  EXPECT_EQ(accountUnavailableText(texts, "ACCOUNT_DEACTIVATED"),
            "This account has been closed and can't be renewed.");
  EXPECT_EQ(accountUnavailableText(texts, "ACCOUNT_DELETED"), "This account has been deleted.");
  EXPECT_EQ(accountUnavailableText(texts, "ACCOUNT_PENDING"),
            "This account isn't active yet. Check again in a few minutes.");
  // The fallback for a code that is not matched exactly. It serves an unknown code and also a
  // known one in lower case, so a caller gets a sentence to show in both cases.
  const QString general =
      "This account can't be renewed. If you think this is a mistake, contact us and we'll look "
      "into it.";
  EXPECT_EQ(accountUnavailableText(texts, "ACCOUNT_LOCKED"), general);
  EXPECT_EQ(accountUnavailableText(texts, "account_suspended"), general);
}

}  // namespace
}  // namespace vesk::account
