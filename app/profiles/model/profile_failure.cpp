#include "profiles/model/profile_failure.h"

#include "logging/logger.h"

namespace vesk::profiles {

ProfileFailure profileFailureOf(std::exception_ptr error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const ProfileFailureException& thrown) {
      return thrown.failure();
    } catch (...) {
    }
  }
  return ProfileUnexpected{.error = foundation::errorText(error), .stackTrace = {}};
}

ProfileFailureException::ProfileFailureException(ProfileFailure failure)
    : std::runtime_error(foundation::textOf(failure)), failure_(std::move(failure)) {}

}  // namespace vesk::profiles
