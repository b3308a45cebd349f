/*
 * Reads a wait in seconds from an answer's headers, treating unreadable text as no wait given but
 * a repeated header as an error.
 */
#include "account/client/retry_after.h"

#include <algorithm>

#include "account/readers/integer_text.h"

namespace vesk::account {

std::optional<std::chrono::seconds> parseRetryAfter(const foundation::HttpHeaders& headers) {
  const auto& values = headers.values("retry-after");
  if (values.empty()) return std::nullopt;
  if (values.size() > 1) throw RepeatedHeaderError("the answer repeats the header retry-after");
  const auto seconds = parseIntegerText(values.front());
  if (!seconds) return std::nullopt;
  // A value of -5 gives 0 s, and 86400 gives 3600 s.
  return std::chrono::seconds(std::clamp<std::int64_t>(*seconds, 0, kLongestRetryAfter.count()));
}

}  // namespace vesk::account
