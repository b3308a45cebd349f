/*
 * Runs one account deletion from the password to the wiped device. deleteAccount sets the deleting
 * state, lets requestDeletion talk to the service and publishes the state it returns; only a
 * success goes on to the logout. requestDeletion reads the stored session token, posts the
 * password with it and turns failures into outcomes through deleteOutcomeFromError. The screen may
 * go away meanwhile, so state is set only while mounted, but the logout does not depend on that.
 */
#include "account/session/delete_account_notifier.h"

#include "account/client/auth_api_client.h"
#include "account/session/logout_notifier.h"
#include "account/session/session_token_store.h"
#include "async/error_text.h"
#include "logging/logger.h"

namespace vesk::account {

// The order decides when a status and a code both apply: a 401 with ACCOUNT_LOCKED gives
// needsLogin, while a 429 with ACCOUNT_LOCKED gives accountLocked, because the codes are tested
// before 429.
DeleteAccountOutcome deleteOutcomeFromError(const AuthApiException& failure) {
  if (failure.status() == 0) return DeleteAccountOutcome::unreachable;
  if (failure.status() == 401)
    return failure.hasCode("INVALID_CREDENTIALS") ? DeleteAccountOutcome::invalidPassword
                                                  : DeleteAccountOutcome::needsLogin;
  if (failure.hasCode("ACCOUNT_LOCKED")) return DeleteAccountOutcome::accountLocked;
  if (failure.hasCode("PAYMENT_IN_FLIGHT")) return DeleteAccountOutcome::paymentInFlight;
  if (failure.status() == 429) return DeleteAccountOutcome::rateLimited;
  return DeleteAccountOutcome::generic;
}

DeleteAccountState DeleteAccountNotifier::build() {
  ref().onDispose([cancel = cancel_]() mutable { cancel.cancel(); });
  return DeleteAccountState{};
}

QCoro::Task<void> DeleteAccountNotifier::deleteAccount(std::string password) {
  if (!mounted() || state().phase == DeleteAccountPhase::deleting) co_return;
  // Keeps the element, and with it this notifier, alive across the awaits below even if it is
  // disposed meanwhile.
  const auto keep = ref().element().shared_from_this();
  auto& container = ref().container();
  // Set before the first await, so a second call finds the deleting phase and returns at once.
  setState(DeleteAccountState::deleting());
  const auto next = co_await requestDeletion(std::move(password));
  if (mounted()) setState(next);
  if (next.phase != DeleteAccountPhase::success) co_return;
  // The account is gone whether or not the screen still shows: the device is wiped all the same.
  // Listened to while it runs, so the logout's holder stays for its whole length.
  const auto holding = container.listen(logoutNotifierProvider, [](const auto*, const auto&) {});
  const auto logout = container.notifier(logoutNotifierProvider);
  co_await logout->logout();
  // A failed logout is found in the provider's state, so it has to be read after the await.
  const auto& wiped = container.read(logoutNotifierProvider);
  if (wiped.hasError()) {
    foundation::loggerFor(*this).warning("account deleted; logout failed",
                                         foundation::errorText(wiped.error()), "");
    co_return;
  }
  foundation::loggerFor(*this).info("account deleted and device wiped");
}

// Gives back a final state for failures too; an exception escaping from here would leave the
// screen in the deleting phase.
QCoro::Task<DeleteAccountState> DeleteAccountNotifier::requestDeletion(std::string password) {
  const auto logger = foundation::loggerFor(*this);
  std::optional<std::string> token;
  try {
    token = co_await ref().read(sessionTokenStoreProvider)->readSessionToken();
  } catch (...) {
    // A store that cannot be read ends this attempt, so a later one can run.
    logger.warning("unexpected account-delete failure",
                   foundation::errorText(std::current_exception()), "");
    co_return DeleteAccountState::endedWith(DeleteAccountOutcome::generic);
  }
  // Without a stored session no request is sent.
  if (!token) co_return DeleteAccountState::endedWith(DeleteAccountOutcome::needsLogin);
  try {
    const auto client = ref().read(authApiClientProvider);
    co_await client->gatedPost(kAccountDeletePath, Json{{"password", password}}, token, cancel_);
  } catch (const AuthApiException& failure) {
    co_return DeleteAccountState::endedWith(deleteOutcomeFromError(failure));
  } catch (...) {
    logger.warning("unexpected account-delete failure",
                   foundation::errorText(std::current_exception()), "");
    co_return DeleteAccountState::endedWith(DeleteAccountOutcome::generic);
  }
  co_return DeleteAccountState::succeeded();
}

foundation::NotifierProvider<DeleteAccountNotifier> deleteAccountNotifierProvider(
    "deleteAccountNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::account
