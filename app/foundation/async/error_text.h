#pragma once

#include <exception>
#include <string>

namespace vesk::foundation {

// The exception behind `error` as an `E`, or null when it is none (or there is no error). The
// object lives as long as `error` holds it. The one place that looks into an exception_ptr.
template <class E>
const E* exceptionAs(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const E& typed) {
    return &typed;
  } catch (...) {
    return nullptr;
  }
}

// The text of the exception behind `error` (its what(), or a fixed text for unknown types).
std::string errorText(std::exception_ptr error);

}  // namespace vesk::foundation
