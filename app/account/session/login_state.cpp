/*
 * Reduces a failed account request to the single reason the sign-in screen shows, using its status
 * and the service's codes.
 */
#include "account/session/login_state.h"

namespace vesk::account {

LoginOutcome loginOutcomeFromError(const AuthApiException& failure) {
  if (failure.status() == 0) return LoginOutcome::unreachable;
  // Codes come before statuses: a 403 carrying ACCOUNT_SUSPENDED gives accountSuspended, not
  // verifyFailed.
  if (failure.hasCode("EMAIL_NOT_VERIFIED")) return LoginOutcome::emailNotVerified;
  if (failure.hasCode("ACCOUNT_SUSPENDED")) return LoginOutcome::accountSuspended;
  if (failure.hasCode("ACCOUNT_DEACTIVATED")) return LoginOutcome::accountDeactivated;
  if (failure.status() == 401) return LoginOutcome::invalidCredentials;
  if (failure.status() == 403) return LoginOutcome::verifyFailed;
  return LoginOutcome::generic;
}

}  // namespace vesk::account
