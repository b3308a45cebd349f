/*
 * Builds the exception's text once, from the stored status and code, because what() hands out a
 * pointer that must stay valid while the exception lives.
 */
#include "account/client/auth_api_exception.h"

namespace vesk::account {

AuthApiException::AuthApiException(int status, std::optional<std::string> code, std::string message,
                                   std::optional<std::chrono::seconds> retryAfter)
    : status_(status),
      code_(std::move(code)),
      message_(std::move(message)),
      retryAfter_(retryAfter),
      text_("AuthApiException(status: " + std::to_string(status_) +
            ", code: " + code_.value_or("null") + ")") {}

}  // namespace vesk::account
