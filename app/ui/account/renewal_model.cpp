/*
 * Shows the account verdict and reacts when it changes. A listener feeds each verdict to follow(),
 * which stores it for the text getters and goes home once a blocked account becomes active.
 * checkAgain() starts a refresh in the background; a new verdict reaches the page through that
 * same listener, while runCheck() only settles the two check flags.
 */
#include "ui/account/renewal_model.h"

#include <QDateTime>
#include <QPointer>

#include "account/notices/in_app_notification_controller.h"
#include "account/plan/plan_texts.h"
#include "account/verdict/account_state_notifier.h"
#include "account/watch/profile_refresh.h"
#include "async/unhandled_errors.h"
#include "ui/account/logout_confirmation.h"
#include "ui/router/app_router.h"

namespace vesk::ui {

void RenewalModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
  keep(container.listen(
      account::accountStateNotifierProvider,
      [this](const account::AccountState* previous, const account::AccountState& next) {
        follow(previous, next);
      },
      true));
}

void RenewalModel::follow(const account::AccountState* previous,
                          const account::AccountState& next) {
  verdict_ = next;
  emit changed();
  // Only a change from blocked to active passes: expired to active goes home, while expired to
  // unavailable, active to active and the first call without a previous verdict just update the
  // page.
  if (!previous || account::isAccountActive(*previous) || !account::isAccountActive(next)) return;
  if (texts_)
    account::showSuccessToast(*container()->read(account::inAppNotificationControllerProvider),
                              texts_->auth().renew().success().toStdString());
  container()->read(routerProvider)->go(QStringLiteral("/home"));
}

QString RenewalModel::kind() const {
  if (std::holds_alternative<account::AccountExpired>(verdict_)) return QStringLiteral("expired");
  if (std::holds_alternative<account::AccountUnavailable>(verdict_))
    return QStringLiteral("unavailable");
  return QStringLiteral("active");
}

QString RenewalModel::title() const {
  if (!texts_) return {};
  const auto& renew = texts_->auth().renew();
  // An active verdict shares the renewal title with an expired one.
  return std::holds_alternative<account::AccountUnavailable>(verdict_) ? renew.unavailableTitle()
                                                                       : renew.title();
}

QString RenewalModel::planEndText() const {
  const auto* expired = std::get_if<account::AccountExpired>(&verdict_);
  if (!texts_ || !expired) return {};
  // The current time is taken on each read, so the text is as fresh as the last `changed` signal
  // that made the page read it.
  return account::planEndText(*texts_, expired->details, QDateTime::currentDateTimeUtc());
}

QString RenewalModel::renewUrl() const {
  const auto* expired = std::get_if<account::AccountExpired>(&verdict_);
  // Empty both when the verdict is not an expired one and when an expired one carries no link.
  if (!expired || !expired->details.renewUrl) return {};
  return QString::fromStdString(*expired->details.renewUrl);
}

QString RenewalModel::unavailableText() const {
  const auto* unavailable = std::get_if<account::AccountUnavailable>(&verdict_);
  if (!texts_ || !unavailable) return {};
  return account::accountUnavailableText(*texts_, unavailable->code);
}

void RenewalModel::checkAgain() {
  if (!container() || checking_) return;
  stillBlocked_ = false;
  // Set before the coroutine starts, so a second press during the check returns at the top.
  checking_ = true;
  emit changed();
  foundation::runDetached(runCheck());
}

QCoro::Task<void> RenewalModel::runCheck() {
  QPointer<RenewalModel> self(this);
  auto* owner = container();
  const auto refresh = owner->read(account::profileRefreshProvider);
  // The verdict can change during this wait, in which case follow() may already have sent the user
  // home.
  co_await refresh->force();
  // A check that ends after the page has gone changes nothing.
  if (!self) co_return;
  checking_ = false;
  // Asks the provider rather than verdict_, so the answer does not depend on the listener having
  // run first.
  stillBlocked_ = !account::isAccountActive(owner->read(account::accountStateNotifierProvider));
  emit changed();
}

void RenewalModel::close() {
  if (!container()) return;
  const auto router = container()->read(routerProvider);
  if (router->canPop()) {
    router->pop();
  } else {
    router->go(QStringLiteral("/home"));
  }
}

void RenewalModel::logOut() {
  if (container()) foundation::runDetached(confirmAndLogOut(*container()));
}

}  // namespace vesk::ui
