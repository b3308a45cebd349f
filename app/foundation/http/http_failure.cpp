/*
 * Turns request failures into text and exceptions and decides from kind, format flag and status
 * which of them may be sent again.
 */
#include "http/http_failure.h"

namespace vesk::foundation {

std::string HttpFailure::toText() const {
  std::string text = "HttpFailure(kind: " + enumText(kind);
  if (const auto status = statusCode()) text += ", statusCode: " + std::to_string(*status);
  return text + ", message: " + message + ")";
}

HttpFailure bodyTooLargeFailure(std::int64_t limit, std::optional<HttpResponse> response) {
  // `formatError` keeps `isRetryable` from allowing a repeat, which the kind `unknown` alone would
  // permit.
  return HttpFailure{.kind = HttpFailureKind::unknown,
                     .message = "the answer is larger than [" + std::to_string(limit) + "] bytes",
                     .response = std::move(response),
                     .formatError = true,
                     .exceededBodyLimit = limit};
}

const std::set<int>& retryableStatuses() {
  static const std::set<int> statuses{408, 429, 500, 502, 503, 504, 440, 499, 460,
                                      598, 599, 520, 521, 522, 523, 524, 525, 527};
  return statuses;
}

bool isRetryable(const HttpFailure& failure) {
  if (failure.kind == HttpFailureKind::cancelled || failure.formatError) return false;
  if (failure.kind == HttpFailureKind::badResponse) {
    const auto status = failure.statusCode();
    // A 503 is sent again and a 404 is not; a missing or zero status counts as transient.
    return !status || *status == 0 || retryableStatuses().contains(*status);
  }
  return true;
}

// The base class is initialised first, so the text is made before `failure` is moved from.
HttpException::HttpException(HttpFailure failure)
    : std::runtime_error(failure.toText()), failure_(std::move(failure)) {}

}  // namespace vesk::foundation
