/*
 * Wraps a caught exception's text in the failure value, with no stack trace.
 */
#include "core/config/config_option_failure.h"

#include "logging/logger.h"

namespace vesk::core {

ConfigOptionFailure configOptionFailureOf(const std::exception& error) {
  return ConfigOptionUnexpected{error.what(), std::nullopt};
}

}  // namespace vesk::core
