/*
 * Asks for another verification mail and tracks the request as a plain status. Each run goes from
 * sending to sent or failed, and both of these allow a new run. Disposing the notifier cancels the
 * token that the request was given.
 */
#include "account/session/resend_verification_notifier.h"

#include "account/client/auth_api_client.h"
#include "async/error_text.h"
#include "logging/logger.h"

namespace vesk::account {

ResendStatus ResendVerificationNotifier::build() {
  ref().onDispose([cancel = cancel_]() mutable { cancel.cancel(); });
  return ResendStatus::idle;
}

QCoro::Task<void> ResendVerificationNotifier::resendVerification(std::string email) {
  if (!mounted() || state() == ResendStatus::sending) co_return;
  // Holds the owning element, and this notifier with it, across the co_await below.
  const auto keep = ref().element().shared_from_this();
  setState(ResendStatus::sending);
  auto next = ResendStatus::sent;
  try {
    const auto client = ref().read(authApiClientProvider);
    co_await client->gatedPost(kResendVerificationPath, Json{{"email", email}}, std::nullopt,
                               cancel_);
  } catch (const AuthApiException& failure) {
    // An expected service failure logs its status alone, at debug level; anything else is logged
    // as a warning with its error text.
    foundation::loggerFor(*this).debug("resend-verification failed: status " +
                                       std::to_string(failure.status()));
    next = ResendStatus::failed;
  } catch (...) {
    foundation::loggerFor(*this).warning("unexpected resend-verification failure",
                                         foundation::errorText(std::current_exception()), "");
    next = ResendStatus::failed;
  }
  if (mounted()) setState(next);
}

foundation::NotifierProvider<ResendVerificationNotifier> resendVerificationNotifierProvider(
    "resendVerificationNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::account
