#pragma once

#include <cstdint>

namespace vesk::standin_core {

// Resident memory of this process in bytes; 0 when unknown.
std::int64_t residentBytes();
// Threads of this process; 0 when unknown.
int threadCount();

}  // namespace vesk::standin_core
