/*
 * Takes the user from the password form to a deleted account, with the login, deletion and logout
 * notifiers doing the work. submit() checks the fields and confirmAndDelete() asks; it then starts
 * the deletion, or first a sign-in whose success makes onLogin() start it. Results come back
 * through the listeners set up in attached(), which mirror the states that busy() reads and record
 * in ended_ what outcomeText() puts into words. Both coroutines check a QPointer after their wait,
 * as the page may have closed.
 */
#include "ui/account/delete_account_model.h"

#include <QPointer>

#include "account/notices/in_app_notification_controller.h"
#include "account/session/account_outcome_texts.h"
#include "account/session/delete_account_notifier.h"
#include "account/session/login_notifier.h"
#include "account/session/logout_notifier.h"
#include "account/session/session_token_store.h"
#include "async/unhandled_errors.h"
#include "profiles/data/profile_providers.h"
#include "ui/dialogs/confirm_dialog.h"

namespace vesk::ui {

void DeleteAccountModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
  keep(container.listen(
      account::deleteAccountNotifierProvider,
      [this](const account::DeleteAccountState* previous, const account::DeleteAccountState& next) {
        // Without a previous state, `next` stands in for both, so a success already there when the
        // page opens compares equal and is not announced again.
        onDeletion(previous ? *previous : next, next);
      },
      true));
  keep(container.listen(
      account::loginNotifierProvider,
      [this](const account::LoginState* previous, const account::LoginState& next) {
        onLogin(previous ? *previous : next, next);
      },
      true));
  keep(container.listen(account::logoutNotifierProvider,
                        [this](const auto*, const foundation::AsyncValue<foundation::Unit>& next) {
                          // Logout errors matter only after a deletion made from this page, and
                          // only once the logout is no longer loading.
                          if (deleted_ && !next.isLoading() && next.hasError()) {
                            ended_ = LogoutFailed{};
                            emit changed();
                          }
                        }));
  // The profile is read when a sign-in must confirm the user.
  keep(container.listen(profiles::activeProfileProvider, [](const auto*, const auto&) {}));
  foundation::runDetached(lookUpSessionToken());
}

QCoro::Task<void> DeleteAccountModel::lookUpSessionToken() {
  QPointer<DeleteAccountModel> self(this);
  const auto sessions = container()->read(account::sessionTokenStoreProvider);
  // Stays empty when the store cannot be read; hasSessionToken_ then remains unset and
  // needsEmail() false, so only the password is asked for.
  std::optional<bool> found;
  try {
    found = (co_await sessions->readSessionToken()).has_value();
  } catch (const account::SessionStoreError&) {
    // Not known: the deletion reads the store again and reports its failure.
  }
  // This tests whether hasSessionToken_ holds a value, not which one: a known `false` also stands
  // against this reading.
  if (!self || !found || hasSessionToken_) co_return;
  hasSessionToken_ = found;
  emit changed();
}

// login_ mirrors the shared login notifier, so a sign-in that this page did not begin blocks the
// form as well.
bool DeleteAccountModel::busy() const {
  return deletion_.phase == account::DeleteAccountPhase::deleting ||
         login_.phase == account::LoginPhase::submitting;
}

QString DeleteAccountModel::outcomeText() const {
  if (!texts_ || !ended_) return {};
  if (const auto* outcome = std::get_if<account::DeleteAccountOutcome>(&*ended_))
    return account::deleteAccountOutcomeText(*texts_, *outcome).value_or(QString());
  if (const auto* outcome = std::get_if<account::LoginOutcome>(&*ended_))
    return account::reauthorisationOutcomeText(*texts_, *outcome);
  // Only LogoutFailed is left here, since the other two alternatives of Ended have returned above.
  return texts_->auth().deleteAccount().logoutFailed();
}

void DeleteAccountModel::submit(const QString& email, const QString& password) {
  if (!container() || busy() || !texts_) return;
  const auto& login = texts_->auth().login();
  // The password is checked first: with both fields empty, the message is about the password.
  if (password.isEmpty()) {
    formError_ = login.passwordEmpty();
  } else if (needsEmail() && email.trimmed().isEmpty()) {
    formError_ = login.emailEmpty();
  } else {
    formError_.clear();
  }
  emit changed();
  if (!formError_.isEmpty()) return;
  // The e-mail is trimmed, but the password goes on exactly as typed, since spaces may belong to
  // it.
  foundation::runDetached(confirmAndDelete(email.trimmed(), password));
}

QCoro::Task<void> DeleteAccountModel::confirmAndDelete(QString email, QString password) {
  QPointer<DeleteAccountModel> self(this);
  auto* owner = container();
  // Refers into texts_, which a change of language can replace during the wait; it is therefore
  // used only to build the dialog's arguments.
  const auto& deletion = texts_->auth().deleteAccount();
  const auto answer = co_await showConfirmDialog(*owner->read(dialogNotifierProvider),
                                                 {.title = deletion.confirmTitle(),
                                                  .message = deletion.confirmBody(),
                                                  .cancelLabel = deletion.cancel(),
                                                  .confirmLabel = deletion.confirmProceed(),
                                                  .destructive = true});
  // Anything but a clear yes ends here. busy() is asked again because another attempt may have
  // begun while the dialog was open.
  if (!self || answer != true || busy()) co_return;
  ended_.reset();
  emit changed();
  if (!needsEmail()) {
    startDeletion(password);
    co_return;
  }
  // A device set up with a token holds no session: a sign-in for the profile's own account
  // gets one, and the deletion follows on its success.
  std::optional<std::string> source;
  // With no active remote profile `source` stays empty, and the sign-in is given no expected
  // source.
  if (const auto profile = owner->read(profiles::activeProfileProvider).valueOr(std::nullopt))
    if (const auto* remote = profiles::asRemote(*profile)) source = remote->url;
  // The password and the flag are set before login() is called, because onLogin() ignores state
  // changes while the flag is down.
  pendingPassword_ = password;
  confirmingUser_ = true;
  const auto login = owner->notifier(account::loginNotifierProvider);
  foundation::runDetached(login->login(email.toStdString(), password.toStdString(),
                                       {.importMode = false, .expectedSource = source}));
}

void DeleteAccountModel::startDeletion(const QString& password) {
  const auto notifier = container()->notifier(account::deleteAccountNotifierProvider);
  foundation::runDetached(notifier->deleteAccount(password.toStdString()));
}

void DeleteAccountModel::onLogin(const account::LoginState& previous,
                                 const account::LoginState& next) {
  // Mirrored before any test, so that busy() also follows sign-ins this page did not ask for.
  login_ = next;
  emit changed();
  // Waits for the confirming sign-in to end: foreign sign-ins, repeated states and the submitting
  // phase go no further.
  if (!confirmingUser_ || previous == next || next.phase == account::LoginPhase::submitting) return;
  confirmingUser_ = false;
  // Taking the password out while the flag drops means it is not kept after a failed sign-in, and
  // a later login state cannot start a second deletion.
  const auto password = std::exchange(pendingPassword_, QString());
  if (next.phase == account::LoginPhase::success) {
    // needsEmail() turns false, so if the deletion now fails, the next attempt asks for the
    // password alone and skips the sign-in.
    hasSessionToken_ = true;
    emit changed();
    startDeletion(password);
    return;
  }
  if (next.outcome) {
    ended_ = *next.outcome;
    emit changed();
  }
}

void DeleteAccountModel::onDeletion(const account::DeleteAccountState& previous,
                                    const account::DeleteAccountState& next) {
  deletion_ = next;
  if (next.phase == account::DeleteAccountPhase::outcome && next.outcome) ended_ = *next.outcome;
  emit changed();
  if (next.phase != account::DeleteAccountPhase::success || previous == next) return;
  // From here on, the logout listener reports a failed logout as the end of this attempt.
  deleted_ = true;
  if (texts_)
    account::showSuccessToast(*container()->read(account::inAppNotificationControllerProvider),
                              texts_->auth().deleteAccount().done().toStdString());
}

}  // namespace vesk::ui
