#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QString>

#include "i18n/app_locale.h"
#include "i18n/app_texts.h"
#include "profiles/model/account_expiry.h"
#include "profiles/model/profile_entity.h"

namespace vesk::account {

// A plan date in the medium form of the locale's own conventions, on the local calendar: "Mar 7,
// 2025" in English.
QString formatPlanDate(const QDateTime& time, i18n::AppLocale locale);

// The name of a billing period: "Monthly", "Quarterly" ("quarter" or "quarterly") and "Annual"
// for the known values (compared exactly), any other value unchanged, none for none.
std::optional<QString> planPeriodName(const i18n::AppTexts& texts,
                                      const std::optional<std::string>& billingPeriod);

// Whether the plan's expiry is known and not after `now`.
bool hasPlanExpired(const profiles::AccountExpiry& details, const QDateTime& now);

// The time from `now` until the subscription's expiry; negative once it has passed.
std::chrono::milliseconds timeUntilExpiry(const profiles::SubscriptionInfo& info,
                                          const QDateTime& now);

// The one sentence that tells why and when the plan ended: a refund, a failed payment, an early
// end, a passed expiry (with the plan's period when known), else that it has ended.
QString planEndText(const i18n::AppTexts& texts, const profiles::AccountExpiry& details,
                    const QDateTime& now);

// The summary of an active plan under the profile's name: "Plan expiry: <date>" ("Renew date:"
// for a plan that renews by itself; "Never" for an expiry a year or more ahead) and, when the
// billing period is known, a second line with its name and how the plan renews.
QString planSummaryText(const profiles::SubscriptionInfo& info, const i18n::AppTexts& texts,
                        bool renewsAutomatically, const std::optional<std::string>& billingPeriod,
                        const QDateTime& now);

// What an unavailable account's code means for the user; a code outside the known ones gets the
// general text.
QString accountUnavailableText(const i18n::AppTexts& texts, std::string_view code);

}  // namespace vesk::account
