#pragma once

#include <string>

namespace vesk::standin_core::testing {

// A set-up token: 100 characters of a-z, A-Z and 0-9.
std::string randomToken();

}  // namespace vesk::standin_core::testing
