#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "http/cancel_token.h"
#include "providers/providers.h"
#include "records/enum_names.h"

namespace vesk::account {

VESK_ENUM(ResendStatus, idle, sending, sent, failed)

// Asks the account service to mail the verification link again. Never throws.
class ResendVerificationNotifier : public foundation::Notifier<ResendStatus> {
 public:
  ResendStatus build() override;

  // One resend request; ignored while one runs. The service answers alike for every address.
  QCoro::Task<void> resendVerification(std::string email);

 private:
  foundation::CancelToken cancel_;
};

// Lives while the verification screen watches it.
extern foundation::NotifierProvider<ResendVerificationNotifier> resendVerificationNotifierProvider;

}  // namespace vesk::account
