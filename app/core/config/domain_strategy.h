#pragma once

#include <string>

namespace vesk::core {

// Turns a DNS strategy stored by an older layout into the core's text; unknown texts give "".
std::string normalizeDomainStrategy(const std::string& old);

}  // namespace vesk::core
