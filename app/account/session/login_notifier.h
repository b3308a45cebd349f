#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "account/client/auth_api_client.h"
#include "account/session/login_state.h"
#include "http/cancel_token.h"
#include "providers/providers.h"

namespace vesk::account {

struct LoginOptions {
  // The first sign-in on the device turns the account into the profile; re-authorisation only
  // proves that the user owns the existing one.
  bool importMode = true;
  // Re-authorisation: the https address the profile was imported from.
  std::optional<std::string> expectedSource;
  std::optional<std::string> expectedUserId;
};

// The waits of a sign-in; tests shorten them.
struct LoginTimings {
  // After a 429 of the sign-in request, before its one retry.
  std::chrono::milliseconds rateLimitWait = std::chrono::seconds(2);
  // Before asking again for a subscription link that is not ready, when the service names no
  // retry-after.
  std::chrono::milliseconds linkWait = std::chrono::seconds(5);
};

// Signs a user in to the account service and leaves the result in its state. Import mode keeps the
// session credentials and imports the account's subscription as the profile (asking the service
// for the link, and re-authorising with the password, when the answer holds none); re-authorisation
// mode checks that the answer belongs to the profile's account and keeps only the credentials.
// Never throws; the password and the session token never reach a log line.
class LoginNotifier : public foundation::Notifier<LoginState> {
 public:
  explicit LoginNotifier(LoginTimings timings = {}) : timings_(timings) {}

  LoginState build() override;

  // One sign-in; ignored while one runs. Completes when the state is final.
  QCoro::Task<void> login(std::string email, std::string password, LoginOptions options = {});
  // The sign-in request, once more after 2 s when it meets a 429.
  QCoro::Task<Json> postLogin(std::string email, std::string password);
  // Fetches the account's subscription link and imports it: re-authorises once when the service
  // asks, and waits up to three times for a link that is not ready.
  QCoro::Task<void> reauthorize(std::optional<std::string> sessionToken, std::string password);
  // Hands the link to the profile import and ends the sign-in by its outcome.
  QCoro::Task<void> importSubscriptionAfterLogin(std::string link);

 private:
  QCoro::Task<void> runLogin(std::string email, std::string password, LoginOptions options);
  void finish(LoginState state);

  LoginTimings timings_;
  foundation::CancelToken cancel_;
};

// Whether an import link decodes to exactly the expected https address; false for none, an empty
// text, a rejected link or one of another version.
bool matchesProfileSource(const std::optional<std::string>& link, std::string_view expectedSource);

// Lives while the screens watch it; when it goes, a sign-in it runs is cancelled.
extern foundation::NotifierProvider<LoginNotifier> loginNotifierProvider;

}  // namespace vesk::account
