// The preference file as a damaged disk, another program or a hand edit leaves it. It is read
// whole or refused with PreferenceFileError; what is read writes back to a file that reads the
// same.
#include <cstdint>
#include <string>
#include <string_view>

#include "preferences/preference_file.h"

using namespace vesk::foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PreferenceMap values;
  try {
    values = parsePreferenceFile(text);
  } catch (const PreferenceFileError&) {
    return 0;
  }
  std::string written = "{";
  for (const auto& [key, value] : values) {
    if (written.size() > 1) written += ',';
    written += preferenceMember(key, value);
  }
  written += '}';
  if (parsePreferenceFile(written) != values) __builtin_trap();
  return 0;
}
