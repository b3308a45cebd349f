/*
 * Turns caught errors into failure values and wraps failures as exceptions, so a wrapped failure
 * comes back as it went in.
 */
#include "profiles/model/profile_failure.h"

#include "logging/logger.h"

namespace vesk::profiles {

ProfileFailure profileFailureOf(std::exception_ptr error) {
  if (const auto* thrown = foundation::exceptionAs<ProfileFailureException>(error))
    return thrown->failure();
  return ProfileUnexpected{.error = foundation::errorText(error), .stackTrace = {}};
}

// The base is built first, so the text is taken before the move empties `failure`.
ProfileFailureException::ProfileFailureException(ProfileFailure failure)
    : std::runtime_error(foundation::textOf(failure)), failure_(std::move(failure)) {}

}  // namespace vesk::profiles
