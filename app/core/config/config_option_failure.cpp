#include "core/config/config_option_failure.h"

#include "logging/logger.h"

namespace vesk::core {

ConfigOptionFailure configOptionFailureOf(std::exception_ptr error) {
  return ConfigOptionUnexpected{foundation::errorText(error), std::nullopt};
}

}  // namespace vesk::core
