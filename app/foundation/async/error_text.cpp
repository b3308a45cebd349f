/*
 * Gives a printable text for an exception_ptr, whether it is null, a std::exception or something
 * else.
 */
#include "async/error_text.h"

#include <stdexcept>

namespace vesk::foundation {

std::string errorText(std::exception_ptr error) {
  if (!error) return "null";
  // `known` points into the exception that `error` holds, so the text is copied into the result
  // before `error` goes.
  if (const auto* known = exceptionAs<std::exception>(error)) return known->what();
  return "unknown error";
}

}  // namespace vesk::foundation
