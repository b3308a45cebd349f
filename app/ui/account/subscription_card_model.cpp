/*
 * Feeds the subscription card from three listened sources: the active profile, the account verdict
 * and the logout progress. Each listener stores its latest value and emits changed(), and the
 * getters work their texts out from those copies on demand. The verdict takes precedence over the
 * plan data stored with the profile. The actions read other providers through the container and do
 * nothing while the model has none.
 */
#include "ui/account/subscription_card_model.h"

#include <QDateTime>

#include "account/notices/in_app_notification_controller.h"
#include "account/plan/plan_texts.h"
#include "account/readers/json_readers.h"
#include "account/reminders/reminder_plan.h"
#include "account/session/logout_notifier.h"
#include "account/verdict/account_state_notifier.h"
#include "account/watch/profile_refresh.h"
#include "async/unhandled_errors.h"
#include "profiles/data/profile_providers.h"
#include "ui/account/logout_confirmation.h"
#include "ui/router/app_router.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk/plugins/share.h"

namespace vesk::ui {
namespace {

// A subscription header kept with the profile, as text.
std::optional<std::string> headerText(const profiles::RemoteProfile& profile,
                                      const std::string& name) {
  // Accepts a plain string or an array whose first element is a string, so ["a", "b"] gives "a". A
  // missing header, an empty array or another JSON type gives nullopt.
  if (!profile.populatedHeaders) return std::nullopt;
  const auto* value = profile.populatedHeaders->find(name);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_array() && !value->empty() && value->front().is_string())
    return value->front().get<std::string>();
  return std::nullopt;
}

}  // namespace

void SubscriptionCardModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
  keep(container.listen(
      profiles::activeProfileProvider,
      [this](const auto*,
             const foundation::AsyncValue<std::optional<profiles::ProfileEntity>>& next) {
        // Loading without a value leaves the last profile in place, so the card doesn't vanish
        // during a reload. Other states without a value fall back to nullopt, which hides the
        // card.
        if (next.isLoading() && !next.hasValue()) return;
        profile_ = next.valueOr(std::nullopt);
        emit changed();
      },
      true));
  keep(container.listen(
      account::accountStateNotifierProvider,
      [this](const account::AccountState*, const account::AccountState& next) {
        verdict_ = next;
        emit changed();
      },
      true));
  keep(container.listen(
      account::logoutNotifierProvider,
      [this](const auto*, const foundation::AsyncValue<foundation::Unit>& next) {
        loggingOut_ = next.isLoading();
        emit changed();
      },
      true));
}

QString SubscriptionCardModel::renewalTitle() const {
  if (!texts_) return {};
  const auto& renew = texts_->auth().renew();
  return std::holds_alternative<account::AccountUnavailable>(verdict_) ? renew.unavailableTitle()
                                                                       : renew.settingsRow();
}

QString SubscriptionCardModel::profileName() const {
  return profile_ ? QString::fromStdString(profiles::profileName(*profile_)) : QString();
}

QString SubscriptionCardModel::planStatus() const {
  if (!texts_ || !profile_) return {};
  const auto now = QDateTime::currentDateTimeUtc();
  const auto& renew = texts_->auth().renew();
  // An expired verdict is answered first, with the most exact wording available: the recorded end
  // date, then an expiry date that has passed by now, then a text without a date. Reading
  // expiresAt relies on hasPlanExpired being true only when that date is set.
  if (const auto* expired = std::get_if<account::AccountExpired>(&verdict_)) {
    const auto& details = expired->details;
    if (details.endedAt)
      return renew.endedOnNoPlan(
          {.date = account::formatPlanDate(*details.endedAt, texts_->locale())});
    if (account::hasPlanExpired(details, now))
      return renew.endedOnNoPlan(
          {.date = account::formatPlanDate(*details.expiresAt, texts_->locale())});
    return renew.ended();
  }
  if (std::holds_alternative<account::AccountUnavailable>(verdict_))
    return renew.unavailableTitle();
  // Only remote profiles with subscription info have a plan to summarise; others get an empty
  // subtitle.
  const auto* remote = profiles::asRemote(*profile_);
  if (!remote || !remote->subInfo) return {};
  const auto autoRenew = account::parseBoolText(headerText(*remote, "subscription-auto-renew"));
  // The renewal flag alone doesn't decide: the payment provider header is weighed with it.
  const bool renews =
      account::isStoreAutoRenew(autoRenew, headerText(*remote, "subscription-payment-provider"));
  return account::planSummaryText(*remote->subInfo, *texts_, renews,
                                  headerText(*remote, "subscription-billing-period"), now);
}

bool SubscriptionCardModel::hasToken() const {
  // An empty token counts as none, so copyToken() never shares an empty string.
  const auto* remote = profile_ ? profiles::asRemote(*profile_) : nullptr;
  return remote && remote->sourceToken && !remote->sourceToken->empty();
}

void SubscriptionCardModel::openRenewal() {
  if (container() && !loggingOut_) container()->read(routerProvider)->pushNamed("renew");
}

void SubscriptionCardModel::refreshProfile() {
  if (container())
    foundation::runDetached(container()->read(account::profileRefreshProvider)->force());
}

void SubscriptionCardModel::copyToken() {
  // hasToken() has to pass before the dereferences below: it proves that the profile exists, is
  // remote and holds a token.
  if (!container() || loggingOut_ || !hasToken() || !texts_) return;
  auto* share = plugins::findPlugin<plugins::Share>(plugins::kShare);
  if (!share) return;
  share->shareText(QString::fromStdString(*profiles::asRemote(*profile_)->sourceToken));
  account::showSuccessToast(*container()->read(account::inAppNotificationControllerProvider),
                            texts_->auth().tokenCopied().toStdString());
}

void SubscriptionCardModel::logOut() {
  // The confirmation and logout run detached. Progress returns through the logout listener, and
  // loggingOut_ then blocks another logout, the renewal page and the token copy.
  if (container() && !loggingOut_) foundation::runDetached(confirmAndLogOut(*container()));
}

}  // namespace vesk::ui
