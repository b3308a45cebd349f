/*
 * Builds the plan sentences shown to the user from profile data and the translated texts. The date
 * and period helpers supply the parts, and the end and summary functions choose a template and
 * fill it in. No function here reads the clock: the caller passes `now`, so one moment decides
 * every comparison within a call.
 */
#include "account/plan/plan_texts.h"

#include <QLocale>

namespace vesk::account {

QString formatPlanDate(const QDateTime& time, i18n::AppLocale locale) {
  using i18n::AppLocale;
  const QLocale toolkit = i18n::platformLocale(locale);
  // The calendar day depends on the user's zone: 23:30 UTC on 6 March is already 7 March at UTC+2.
  const QDate date = time.toLocalTime().date();
  // The toolkit knows no medium form: each locale's abbreviated month, day and year, in its
  // own order.
  switch (locale) {
    case AppLocale::en:
      return toolkit.toString(date, QStringLiteral("MMM d, yyyy"));
    case AppLocale::zhCn:
    case AppLocale::zhTw:
      // Quoted parts are literal text, and single letters add no leading zero: 2025年3月7日.
      return toolkit.toString(date, QStringLiteral("yyyy'年'M'月'd'日'"));
    case AppLocale::ptBr:
      return toolkit.toString(date, QStringLiteral("d 'de' MMM 'de' yyyy"));
    case AppLocale::ru:
      return toolkit.toString(date, QStringLiteral("d MMM yyyy 'г'."));
    case AppLocale::ar:
    case AppLocale::es:
    case AppLocale::fa:
    case AppLocale::fr:
    case AppLocale::id:
    case AppLocale::tr:
      // Naming these locales instead of writing a default lets the compiler's switch warning point
      // out a locale added later.
      break;
  }
  return toolkit.toString(date, QStringLiteral("d MMM yyyy"));
}

std::optional<QString> planPeriodName(const i18n::AppTexts& texts,
                                      const std::optional<std::string>& billingPeriod) {
  if (!billingPeriod) return std::nullopt;
  const auto& payment = texts.auth().payment();
  if (*billingPeriod == "monthly") return payment.monthly();
  if (*billingPeriod == "quarter" || *billingPeriod == "quarterly") return payment.quarterly();
  if (*billingPeriod == "annual") return payment.annual();
  return QString::fromStdString(*billingPeriod);
}

bool hasPlanExpired(const profiles::AccountExpiry& details, const QDateTime& now) {
  // An unknown expiry never counts as expired, and an expiry exactly at `now` does.
  return details.expiresAt && *details.expiresAt <= now;
}

std::chrono::milliseconds timeUntilExpiry(const profiles::SubscriptionInfo& info,
                                          const QDateTime& now) {
  return std::chrono::milliseconds(now.msecsTo(info.expire));
}

QString planEndText(const i18n::AppTexts& texts, const profiles::AccountExpiry& details,
                    const QDateTime& now) {
  const auto& renew = texts.auth().renew();
  const auto locale = texts.locale();
  // The order of the checks decides the sentence. A refund comes first, because a refunded plan
  // with an end time would otherwise read as ended early; for the same reason a failed payment
  // comes before the end time and the passed expiry.
  if (details.storeStatus == "revoked") {
    if (details.endedAt)
      return renew.refundedOn({.date = formatPlanDate(*details.endedAt, locale)});
    return renew.refunded();
  }
  if (details.storeStatus == "billing_retry") return renew.billingRetry();
  if (details.endedAt)
    return renew.endedEarlyOn({.date = formatPlanDate(*details.endedAt, locale)});
  if (hasPlanExpired(details, now)) {
    const auto date = formatPlanDate(*details.expiresAt, locale);
    // The period name is lowercased by the locale's own rules, which differ: a Turkish "I" becomes
    // a dotless "ı".
    if (const auto plan = planPeriodName(texts, details.billingPeriod))
      return renew.endedOn({.plan = i18n::platformLocale(locale).toLower(*plan), .date = date});
    return renew.endedOnNoPlan({.date = date});
  }
  // Reached when no end time is known and the expiry is either unknown or still ahead.
  return renew.ended();
}

QString planSummaryText(const profiles::SubscriptionInfo& info, const i18n::AppTexts& texts,
                        bool renewsAutomatically, const std::optional<std::string>& billingPeriod,
                        const QDateTime& now) {
  const auto& summary = texts.components().subscriptionInfo();
  // The cast drops the part of a day: 365 days and 23 hours count as 365 and still show the date,
  // while 366 full days show "Never". A passed expiry gives zero or less and shows its date.
  const auto days =
      std::chrono::duration_cast<std::chrono::days>(timeUntilExpiry(info, now)).count();
  const QString date =
      days < 366 ? formatPlanDate(info.expire, texts.locale()) : summary.planExpiryNever();
  QString text =
      renewsAutomatically ? summary.renewDate({.date = date}) : summary.planExpiry({.date = date});
  if (const auto period = planPeriodName(texts, billingPeriod)) {
    text += u'\n' + *period + QStringLiteral(" · ") +
            (renewsAutomatically ? summary.autoRenew() : summary.manualRenew());
  }
  return text;
}

QString accountUnavailableText(const i18n::AppTexts& texts, std::string_view code) {
  const auto& unavailable = texts.auth().renew().unavailable();
  if (code == "ACCOUNT_SUSPENDED") return unavailable.suspended();
  if (code == "ACCOUNT_DEACTIVATED") return unavailable.deactivated();
  if (code == "ACCOUNT_DELETED") return unavailable.deleted();
  if (code == "ACCOUNT_PENDING") return unavailable.pending();
  return unavailable.body();
}

}  // namespace vesk::account
