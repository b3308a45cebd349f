#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "account/session/register_state.h"
#include "http/cancel_token.h"
#include "providers/providers.h"

namespace vesk::account {

// Creates an account with the account service and leaves the result in its state. The service
// then mails a verification link; the user verifies and pays in the browser and signs in. Never
// throws; the password never reaches a log line.
class RegisterNotifier : public foundation::Notifier<RegisterState> {
 public:
  RegisterState build() override;

  // One sign-up request; ignored while one runs. Completes when the state is final. (The
  // service's word for it, "register", is a keyword here.)
  QCoro::Task<void> registerAccount(std::string email, std::string password,
                                    std::string displayName);

 private:
  foundation::CancelToken cancel_;
};

// Lives while the sign-up screen watches it; when it goes, a request it runs is cancelled.
extern foundation::NotifierProvider<RegisterNotifier> registerNotifierProvider;

}  // namespace vesk::account
