#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk::profiles {

// What tells two hubs apart: the first 32 lower-case hexadecimal digits of the SHA-256 of the
// configuration's distinct "server" values (blank ones left out), sorted and joined by "\n". None
// when the text is no JSON object with an "outbounds" list, or names no server.
std::optional<std::string> hubFingerprint(std::string_view configuration);

}  // namespace vesk::profiles
