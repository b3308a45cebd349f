/*
 * Turns a level into its comparison number or its display name through tables indexed by the
 * enum's value, so both tables must follow the declaration order of LogLevel.
 */
#include "logging/log_level.h"

#include <array>

namespace vesk::foundation {

int logLevelNumber(LogLevel level) {
  static constexpr std::array<int, 6> kNumbers{0, 2, 4, 8, 16, 100};
  return kNumbers.at(static_cast<std::size_t>(level));
}

const std::string& logLevelName(LogLevel level) {
  static const std::array<std::string, 6> kNames{"All", "Debug", "Info", "Warning", "Error", "Off"};
  return kNames.at(static_cast<std::size_t>(level));
}

}  // namespace vesk::foundation
