#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::account {

// The text without white space (Unicode's as well as ASCII's) at either end.
std::string trimmedText(std::string_view text);

// An integer written as text: white space around it is ignored, a sign may lead, and "0x" reads
// hexadecimal digits. None for anything else, and for a value outside 64 bits.
std::optional<std::int64_t> parseIntegerText(std::string_view text);

}  // namespace vesk::account
