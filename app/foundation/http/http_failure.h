#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "http/http_response.h"
#include "records/enum_names.h"

namespace vesk::foundation {

// What went wrong with a request, as callers tell failures apart.
VESK_ENUM(HttpFailureKind, connectionTimeout, sendTimeout, receiveTimeout, badCertificate,
          badResponse, cancelled, connectionError, unknown)

struct HttpFailure {
  HttpFailureKind kind = HttpFailureKind::unknown;
  // A short description for people; never holds the URL. May be empty.
  std::string message;
  // The answer, when there was one (a bad status, or a body that is not what was asked for).
  std::optional<HttpResponse> response;
  // The request or its answer could not be read as asked (a malformed URL or header, a body that
  // is not JSON): sending it again cannot help.
  bool formatError = false;
  // The answer's body was (or was announced) larger than this cap of the request.
  std::optional<std::int64_t> exceededBodyLimit;

  std::optional<int> statusCode() const {
    if (response) return response->statusCode;
    return std::nullopt;
  }
  // "HttpFailure(kind: HttpFailureKind.badResponse, statusCode: 503, message: ...)"
  std::string toText() const;
};

// The failure of a request whose answer's body passed `limit` bytes (or announced more).
HttpFailure bodyTooLargeFailure(std::int64_t limit, std::optional<HttpResponse> response = {});

template <class T>
using HttpOutcome = std::expected<T, HttpFailure>;
using HttpResult = HttpOutcome<HttpResponse>;

// The statuses after which a request is sent once more.
const std::set<int>& retryableStatuses();
// Whether a failed request is sent once more: a listed status, an error answer without a status,
// or any failure that is neither a cancellation nor a format error.
bool isRetryable(const HttpFailure& failure);

// An HTTP failure carried as an exception, for callers that pass failures on by throwing.
class HttpException : public std::runtime_error {
 public:
  explicit HttpException(HttpFailure failure);
  const HttpFailure& failure() const { return failure_; }

 private:
  HttpFailure failure_;
};

}  // namespace vesk::foundation
