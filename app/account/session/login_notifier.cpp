/*
 * Signs the user in and, in import mode, also brings the account's subscription in as a profile.
 * login() guards against a second attempt and turns exceptions into outcomes; runLogin posts the
 * credentials, checks the answer, stores the session and chooses the next step. An answer with a
 * link goes straight to importSubscriptionAfterLogin, while an active account without one goes
 * through reauthorize, which fetches the link first. A path that does not throw ends in finish().
 * The posts, the link fetch and the waits share one cancel token, which disposal cancels.
 */
#include "account/session/login_notifier.h"

#include "account/session/account_status.h"
#include "account/session/session_token_store.h"
#include "async/error_text.h"
#include "logging/logger.h"
#include "profiles/add/add_profile_notifier.h"
#include "profiles/links/import_link.h"
#include "profiles/model/profile_failure.h"
#include "providers/providers.h"

namespace vesk::account {
namespace {

using foundation::waitUnlessCancelled;

// A value counts as given when it is present and not empty.
std::optional<std::string> given(std::optional<std::string> text) {
  // An empty string becomes none, so the later checks need to test only for presence.
  if (text && text->empty()) return std::nullopt;
  return text;
}

// An AuthApiException, so that a cancelled wait lands in login()'s first handler and is not logged
// as an unexpected failure.
AuthApiException cancelled() {
  return AuthApiException(0, std::nullopt, "the request was cancelled");
}

bool isUnsupportedLinkVersion(std::exception_ptr error) {
  const auto* failure = foundation::exceptionAs<profiles::ProfileFailureException>(error);
  return failure &&
         std::holds_alternative<profiles::ProfileUnsupportedLinkVersion>(failure->failure());
}

}  // namespace

LoginState LoginNotifier::build() {
  ref().onDispose([cancel = cancel_]() mutable { cancel.cancel(); });
  return LoginState{};
}

// After a dispose the state is dropped, but whatever was already stored stays stored.
void LoginNotifier::finish(LoginState state) {
  if (mounted()) setState(state);
}

QCoro::Task<void> LoginNotifier::login(std::string email, std::string password,
                                       LoginOptions options) {
  if (!mounted() || state().phase == LoginPhase::submitting) co_return;
  // The element owns this holder: kept so that a dispose during the sign-in frees neither.
  const auto keep = ref().element().shared_from_this();
  // Set before the first await, so a second call during the sign-in meets the submitting phase and
  // returns.
  setState(LoginState::submitting());
  std::optional<LoginOutcome> failed;
  try {
    co_await runLogin(std::move(email), std::move(password), std::move(options));
  } catch (const AuthApiException& failure) {
    failed = loginOutcomeFromError(failure);
  } catch (...) {
    // The top of the sign-in: whatever else failed (an answer of the wrong shape, the secure
    // store) ends as generic. The error's text never holds the password or the token.
    foundation::loggerFor(*this).warning("unexpected login failure",
                                         foundation::errorText(std::current_exception()), "");
    failed = LoginOutcome::generic;
  }
  // Only exceptions set this; otherwise runLogin has already published the final state.
  if (failed) finish(LoginState::endedWith(*failed));
}

QCoro::Task<void> LoginNotifier::runLogin(std::string email, std::string password,
                                          LoginOptions options) {
  // The password is copied, not moved, because reauthorize may have to send it again.
  const Json answer = co_await postLogin(std::move(email), password);
  const auto sessionToken = given(answerText(answer, "session_token"));
  const auto status = parseAccountStatus(answerText(answer, "account_status"));
  const auto subscriptionUrl = given(answerText(answer, "subscription_url"));
  const auto userId = given(answerText(answer, "user_id"));
  const auto sessions = ref().read(sessionTokenStoreProvider);

  if (!options.importMode) {
    // Nothing is kept unless the answer is the profile's own account.
    if (options.expectedSource && !matchesProfileSource(subscriptionUrl, *options.expectedSource))
      co_return finish(LoginState::endedWith(LoginOutcome::accountMismatch));
    // An answer without a user id, or with an empty one, also counts as a mismatch when an id is
    // expected.
    if (options.expectedUserId && userId != options.expectedUserId)
      co_return finish(LoginState::endedWith(LoginOutcome::accountMismatch));
    // Comes after the account checks and before the writes, so a mismatch is reported as such and
    // neither case touches the stored session.
    if (!sessionToken) co_return finish(LoginState::endedWith(LoginOutcome::generic));
    co_await sessions->writeSessionToken(*sessionToken);
    if (userId) co_await sessions->writeUserId(*userId);
    co_return finish(LoginState::succeeded());
  }

  // Kept before the import, so they stay even when it fails.
  if (sessionToken) {
    co_await sessions->writeSessionToken(*sessionToken);
    if (userId) co_await sessions->writeUserId(*userId);
  }
  // A link outranks the status: the import runs whatever account_status says, and the switch below
  // sees only answers without a link.
  if (subscriptionUrl) co_return co_await importSubscriptionAfterLogin(*subscriptionUrl);
  switch (status) {
    case AccountStatus::active:
      co_return co_await reauthorize(sessionToken, std::move(password));
    case AccountStatus::pendingPayment:
      co_return finish(LoginState::endedWith(LoginOutcome::pendingPayment));
    case AccountStatus::pendingActivation:
      co_return finish(LoginState::endedWith(LoginOutcome::pendingActivation));
    case AccountStatus::expired:
      co_return finish(LoginState::endedWith(LoginOutcome::expired));
    // Takes in pendingVerification, suspended, deactivated and unknown.
    default:
      co_return finish(LoginState::endedWith(LoginOutcome::generic));
  }
}

// Tries once more after a 429. The second attempt is not caught here, so another 429 goes up to
// login().
QCoro::Task<Json> LoginNotifier::postLogin(std::string email, std::string password) {
  const auto client = ref().read(authApiClientProvider);
  const Json body{{"email", email}, {"password", password}};
  try {
    co_return co_await client->gatedPost(kLoginPath, body, std::nullopt, cancel_);
  } catch (const AuthApiException& failure) {
    if (failure.status() != 429) throw;
  }
  // Stands outside the handler because C++ does not allow co_await inside a catch block.
  if (!co_await waitUnlessCancelled(timings_.rateLimitWait, cancel_)) throw cancelled();
  co_return co_await client->gatedPost(kLoginPath, body, std::nullopt, cancel_);
}

// Fetches the subscription link with the session token, repeating only for two codes.
// REAUTH_REQUIRED sends the password once; CRYPTOLINK_UNAVAILABLE waits up to three times. The two
// limits count separately, so there are at most 1 + 1 + 3 = 5 fetches. A failure of the password
// request itself leaves the loop and is mapped in login().
QCoro::Task<void> LoginNotifier::reauthorize(std::optional<std::string> sessionToken,
                                             std::string password) {
  if (!sessionToken) co_return finish(LoginState::endedWith(LoginOutcome::generic));
  const auto client = ref().read(authApiClientProvider);
  bool reauthorised = false;
  int waits = 0;
  while (true) {
    // The failure is copied out of the handler because dealing with it needs co_await.
    std::optional<AuthApiException> failure;
    Json answer;
    try {
      answer = co_await client->fetchAccountSubscription(*sessionToken, cancel_);
    } catch (const AuthApiException& caught) {
      failure = caught;
    }
    if (!failure) {
      const auto link = given(answerText(answer, "subscription_url"));
      if (!link) co_return finish(LoginState::endedWith(LoginOutcome::generic));
      co_return co_await importSubscriptionAfterLogin(*link);
    }
    // A second REAUTH_REQUIRED skips this branch and ends the attempt below, so the loop cannot
    // keep sending the password.
    if (failure->hasCode("REAUTH_REQUIRED") && !reauthorised) {
      co_await client->gatedPost(kReauthPath, Json{{"password", password}}, sessionToken, cancel_);
      reauthorised = true;
      continue;
    }
    if (failure->hasCode("CRYPTOLINK_UNAVAILABLE") && waits < 3) {
      // A delay named in the failure takes precedence over the configured wait.
      const std::chrono::milliseconds wait = failure->retryAfter()
                                                 ? std::chrono::milliseconds(*failure->retryAfter())
                                                 : timings_.linkWait;
      if (!co_await waitUnlessCancelled(wait, cancel_)) throw cancelled();
      ++waits;
      continue;
    }
    // Tested after both codes, so a 403 that carries REAUTH_REQUIRED still gets its password
    // request first.
    if (failure->status() == 403)
      co_return finish(LoginState::endedWith(LoginOutcome::pendingActivation));
    co_return finish(LoginState::endedWith(loginOutcomeFromError(*failure)));
  }
}

// Hands the link to the add-profile notifier and takes the sign-in's outcome from that notifier's
// state. The loop checks again after each change, because a change need not be the end of loading.
// An unsupported link version becomes updateRequired, any other error generic. The session stored
// earlier is left in place either way.
QCoro::Task<void> LoginNotifier::importSubscriptionAfterLogin(std::string link) {
  auto& container = ref().container();
  // Listened to while the import runs, so the holder (which lives while listened to) stays.
  auto holding =
      container.listen(profiles::addProfileNotifierProvider, [](const auto*, const auto&) {});
  const auto adder = container.notifier(profiles::addProfileNotifierProvider);
  co_await adder->addProfile(std::move(link));
  // An add that was already running when this one came is what the profile's fate hangs on.
  while (adder->mounted() && adder->state().isLoading())
    co_await container.typedElement(profiles::addProfileNotifierProvider)->changes().wait();
  const auto& added = adder->state();
  if (added.hasError())
    co_return finish(LoginState::endedWith(isUnsupportedLinkVersion(added.error())
                                               ? LoginOutcome::updateRequired
                                               : LoginOutcome::generic));
  finish(LoginState::succeeded());
}

// Compares the address inside the decoded link, not the link text, and the match is exact. An
// absent or empty link, or one that decodes to anything else, does not match, so runLogin reports
// a mismatch.
bool matchesProfileSource(const std::optional<std::string>& link, std::string_view expectedSource) {
  if (!link || link->empty()) return false;
  const auto decoded = profiles::parseImportLink(*link);
  const auto* address = std::get_if<profiles::VeskLinkDecoded>(&decoded);
  return address && address->url == expectedSource;
}

// Disposed once nothing listens any more, which cancels a sign-in still waiting on the service.
foundation::NotifierProvider<LoginNotifier> loginNotifierProvider(
    "loginNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::account
