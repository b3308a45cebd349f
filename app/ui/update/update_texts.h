#pragma once

#include <cstdint>

namespace vesk::ui {

// Whole megabytes for display: the byte count over 1048576, rounded half away from zero, at
// least 1.
std::int64_t megabytesForDisplay(std::int64_t bytes);

}  // namespace vesk::ui
