#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesk::account {

// The one failure of the account service's client: the service answered with an error, or was
// not reached (status 0). Callers turn it into the outcome they show.
class AuthApiException : public std::exception {
 public:
  AuthApiException(int status, std::optional<std::string> code, std::string message,
                   std::optional<std::chrono::seconds> retryAfter = std::nullopt);

  // The HTTP status; 0 when no answer came.
  int status() const { return status_; }
  // The service's machine-readable error code.
  const std::optional<std::string>& code() const { return code_; }
  // The service's error text, "request failed", or the transport failure's text.
  const std::string& message() const { return message_; }
  const std::optional<std::chrono::seconds>& retryAfter() const { return retryAfter_; }

  bool hasCode(std::string_view code) const { return code_ && *code_ == code; }

  // "AuthApiException(status: 401, code: null)": the message and the retry-after stay out.
  std::string toText() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int status_;
  std::optional<std::string> code_;
  std::string message_;
  std::optional<std::chrono::seconds> retryAfter_;
  std::string text_;
};

// An answer of the service that does not have the shape the client relies on (a member of the
// wrong type, a challenge it cannot meet). Not an AuthApiException: callers treat it as an
// unexpected failure.
class AuthAnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vesk::account
