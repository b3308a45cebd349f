/*
 * Brings the account screens into states that a plain visit does not show, by writing the outcome
 * straight into the notifiers instead of going through a server. Each step follows one pattern: go
 * to a route, spin so the page gets built, set the state, spin again so the page redraws, then
 * shoot. The session without a profile gets the sign-in pages and returns early; the other one
 * gets renewal, subscription card, deletion and logout. States stay in the container after a shot,
 * so later steps overwrite what earlier ones left.
 */
#include "account_states.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "account/session/delete_account_notifier.h"
#include "account/session/login_notifier.h"
#include "account/session/register_notifier.h"
#include "account/session/resend_verification_notifier.h"
#include "account/verdict/account_state_notifier.h"
#include "async/unhandled_errors.h"
#include "providers/providers.h"
#include "ui/account/logout_confirmation.h"
#include "ui/account/sign_up_model.h"
#include "ui/root/app_root.h"
#include "vesk/engine/view_host.h"

namespace vesk::tools {
namespace {

// A negative count gives a past moment: -3 makes an account that expired three days ago.
QDateTime daysFromNow(int days) { return QDateTime::currentDateTimeUtc().addDays(days); }

// The view-model of the page on top, once its screen stands.
template <class Model>
Model* modelOf(QQuickItem* item) {
  // A model is looked for among the item's own QObject children first, then depth first through
  // its visual children, and the first match wins. The two trees differ in Qt Quick, which is why
  // one recursive findChild would not do. The result is null when the page has not been built yet,
  // so spin before calling.
  if (auto* found = item->findChild<Model*>(QString(), Qt::FindDirectChildrenOnly)) return found;
  for (auto* child : item->childItems())
    if (auto* found = modelOf<Model>(child)) return found;
  return nullptr;
}

// An item of QML over the page on top, until it goes.
QQuickItem* overlay(QQuickWindow& window, QQmlEngine& engine, const QByteArray& qml) {
  QQmlComponent component(&engine);
  // The data is compiled from memory; the URL only gives it a base for relative names and a name
  // in error messages.
  component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/qml/TourOverlay.qml")));
  // Null when the QML has errors or its root is not an item.
  auto* item = qobject_cast<QQuickItem*>(component.create());
  if (!item) return nullptr;
  // This sets the visual parent only, not the QObject owner, so the caller has to delete the item.
  item->setParentItem(window.contentItem());
  item->setZ(100);
  item->setSize(window.size());
  return item;
}

}  // namespace

profiles::ProfileEntity tourProfile() {
  profiles::RemoteProfile profile;
  profile.id = "tour";
  profile.active = true;
  profile.name = "Vesk Premium";
  profile.url = "https://sub.vesk.example/sub/tour";
  profile.lastUpdate = QDateTime::currentDateTimeUtc();
  profile.subInfo = profiles::SubscriptionInfo{.total = 0, .expire = daysFromNow(41)};
  profile.sourceToken = "vesk://import/tour";
  profile.populatedHeaders = profiles::HeaderMap{{"subscription-payment-provider", "stripe"},
                                                 {"subscription-billing-period", "quarter"},
                                                 {"subscription-auto-renew", "true"}};
  return profile;
}

void tourAccountStates(engine::ViewHost& view, ui::AppRoot& root,
                       foundation::ProviderContainer& container, bool profile,
                       const std::function<void(const char* name)>& shoot,
                       const std::function<void(int ms)>& spin) {
  auto& router = *root.router();
  auto* window = view.window();
  if (!profile) {
    router.go(QStringLiteral("/auth/login"));
    spin(120);
    // The state is set after the spin, once the page stands, so the page meets it as a change, as
    // it would after a real attempt.
    container.notifier(account::loginNotifierProvider)
        ->setState(account::LoginState::endedWith(account::LoginOutcome::accountSuspended));
    spin(120);
    shoot("login-suspended");
    container.notifier(account::loginNotifierProvider)
        ->setState(account::LoginState::endedWith(account::LoginOutcome::unreachable));
    spin(120);
    shoot("login-unreachable");

    router.go(QStringLiteral("/auth/register"));
    spin(120);
    if (auto* signUp = modelOf<ui::SignUpModel>(window->contentItem()))
      signUp->submit(QStringLiteral("ana@localhost"), QStringLiteral("short"),
                     QStringLiteral("Ana."));
    // Set after the submit, so that this outcome is the last one written and shows together with
    // the form's field errors.
    container.notifier(account::registerNotifierProvider)
        ->setState(account::RegisterState::endedWith(account::RegisterOutcome::tooManyRequests));
    spin(120);
    shoot("register-errors");

    router.go(QStringLiteral("/auth/verify-email"), QStringLiteral("ana@vesk.example"));
    spin(120);
    container.notifier(account::resendVerificationNotifierProvider)
        ->setState(account::ResendStatus::sent);
    spin(120);
    shoot("verifyEmail-sent");
    return;
  }

  auto verdict = container.notifier(account::accountStateNotifierProvider);
  // Shared by the renewal screen and the expired card below, so both show the same lapsed monthly
  // plan.
  const profiles::AccountExpiry expiry{
      .paymentProvider = "stripe", .billingPeriod = "monthly", .expiresAt = daysFromNow(-3)};
  verdict->setState(account::AccountExpired{expiry, account::utcNow()});
  router.go(QStringLiteral("/renew"));
  spin(150);
  shoot("renew-expired");
  verdict->setState(account::AccountUnavailable{"ACCOUNT_SUSPENDED", account::utcNow()});
  spin(150);
  shoot("renew-unavailable");

  // The settings screen's card, on a page of its own, for an active and a blocked account.
  for (const bool active : {true, false}) {
    verdict->setState(
        active ? account::AccountState(account::AccountActive{})
               : account::AccountState(account::AccountExpired{expiry, account::utcNow()}));
    router.go(QStringLiteral("/home"));
    spin(100);
    // The rectangle fills the window in the page colour, so the shot does not depend on which page
    // the router settled on for this verdict.
    QQuickItem* card = overlay(*window, *view.qmlEngine(),
                               "import QtQuick\nimport Vesk.Ui\nRectangle {\n"
                               "  color: Theme.palette.pageBackground\n"
                               "  SubscriptionCard { x: 24; y: 24; width: Math.min(parent.width - "
                               "48, 560) }\n}");
    spin(200);
    shoot(active ? "subscription-card" : "subscription-card-expired");
    // Removed before the next round, or the expired card would be laid over the active one.
    // Deleting null does nothing if the overlay could not be made.
    delete card;
  }
  // The loop ends on the expired account; the pages that follow need an active one.
  verdict->setState(account::AccountActive{});
  // The renewal screen the redirect opened thanked the user meanwhile; its toast is not shot.
  root.toasts()->dismissAll();

  router.go(QStringLiteral("/account/delete"));
  spin(150);
  container.notifier(account::deleteAccountNotifierProvider)
      ->setState(
          account::DeleteAccountState::endedWith(account::DeleteAccountOutcome::paymentInFlight));
  spin(120);
  shoot("deleteAccount-error");

  // The logout question over the home screen.
  router.go(QStringLiteral("/home"));
  spin(100);
  // Started without waiting for it, so the question can be shot while it is still open.
  foundation::runDetached(ui::confirmAndLogOut(container));
  spin(300);
  shoot("overlay-logout-dialog");
  const auto dialogs = root.dialogs();
  for (const int id : dialogs->openIds()) dialogs->close(id);
  spin(100);
}

}  // namespace vesk::tools
