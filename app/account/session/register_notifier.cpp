/*
 * Sends one sign-up request and maps its result to a state. registerAccount() moves the state to
 * submitting, awaits the gated post, and ends in success or in an outcome chosen by
 * registerOutcomeFromError(). The cancel token ties the request to the notifier's life: build()
 * arranges the cancel on dispose, and the request carries the same member.
 */
#include "account/session/register_notifier.h"

#include "account/client/auth_api_client.h"
#include "async/error_text.h"
#include "logging/logger.h"

namespace vesk::account {

RegisterOutcome registerOutcomeFromError(const AuthApiException& failure) {
  switch (failure.status()) {
    case 0:
      return RegisterOutcome::unreachable;
    case 400:
      return RegisterOutcome::validationError;
    case 403:
      return RegisterOutcome::verifyFailed;
    case 429:
      return RegisterOutcome::tooManyRequests;
    default:
      return RegisterOutcome::generic;
  }
}

RegisterState RegisterNotifier::build() {
  // The callback holds its own copy of the token, so it does not reach into this object when it
  // runs.
  ref().onDispose([cancel = cancel_]() mutable { cancel.cancel(); });
  return RegisterState{};
}

QCoro::Task<void> RegisterNotifier::registerAccount(std::string email, std::string password,
                                                    std::string displayName) {
  if (!mounted() || state().phase == RegisterPhase::submitting) co_return;
  // The element owns this holder: kept so that a dispose during the request frees neither.
  const auto keep = ref().element().shared_from_this();
  setState(RegisterState::submitting());
  // Success is the default: the answer's content is not looked at, and only an exception replaces
  // this value.
  RegisterState next = RegisterState::succeeded();
  try {
    const auto client = ref().read(authApiClientProvider);
    co_await client->gatedPost(
        kRegisterPath,
        Json{{"email", email}, {"password", password}, {"display_name", displayName}}, std::nullopt,
        cancel_);
  } catch (const AuthApiException& failure) {
    const auto outcome = registerOutcomeFromError(failure);
    // Only a 400 passes the service's text on; a 429, for example, ends as tooManyRequests with no
    // message.
    next = RegisterState::endedWith(outcome, outcome == RegisterOutcome::validationError
                                                 ? std::optional<std::string>(failure.message())
                                                 : std::nullopt);
  } catch (...) {
    // The top of the request: the error's text never holds the password.
    foundation::loggerFor(*this).warning("unexpected register failure",
                                         foundation::errorText(std::current_exception()), "");
    next = RegisterState::endedWith(RegisterOutcome::generic);
  }
  // After a dispose during the request the result is dropped.
  if (mounted()) setState(std::move(next));
}

foundation::NotifierProvider<RegisterNotifier> registerNotifierProvider(
    "registerNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::account
