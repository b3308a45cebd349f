// The options the app sends the core with ChangeNimbrelSettings.
#include <cstdint>
#include <string_view>

#include "core_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto settings = vesk::standin_core::parseCoreSettings(text);
  if (settings && (settings->mixedPort < 0 || settings->mixedPort > 65535)) __builtin_trap();
  return 0;
}
