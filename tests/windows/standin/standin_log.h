#pragma once

#include <string>
#include <string_view>

namespace vesk::standin {

// Appends one line to the record file named by VESK_STANDIN_LOG; nothing when it is not set.
void record(std::string_view line);

// The value of an environment variable as UTF-8, read afresh at each call (tests change it).
std::string environment(const wchar_t* name);

// Lower-case hexadecimal of the bytes of `text`: keeps any text on one line.
std::string hex(std::string_view text);

}  // namespace vesk::standin
