#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>

#include "http/http_headers.h"

namespace vesk::account {

// The longest wait an answer's retry-after may ask for; a longer one is cut to it.
inline constexpr std::chrono::seconds kLongestRetryAfter{3600};

// An answer carried a header more than once where one value was expected.
class RepeatedHeaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The wait an answer's retry-after header asks for: an integer of seconds (trimmed, signed, or
// "0x" hexadecimal), kept within 0 to 3600 s. None when the header is absent or holds anything
// else (an HTTP date, a fraction). Throws RepeatedHeaderError when the header came twice.
std::optional<std::chrono::seconds> parseRetryAfter(const foundation::HttpHeaders& headers);

}  // namespace vesk::account
