#pragma once

#include <string>

#include "records/enum_names.h"

namespace vesk::foundation {

VESK_ENUM(LogLevel, all, debug, info, warning, error, off)

// The number a record's level must reach to pass a minimum level.
int logLevelNumber(LogLevel level);
// "All", "Debug", "Info", "Warning", "Error", "Off".
const std::string& logLevelName(LogLevel level);

}  // namespace vesk::foundation
