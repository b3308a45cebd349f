// A scenario file of the tests: read, then asked for the steps of a few calls.
#include <cstdint>
#include <string_view>

#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto scenario = vesk::standin_core::Scenario::parse(text);
  if (!scenario) return 0;
  for (const char* method : {"Start", "Start", "OutboundsInfo", "veskEgressRouting", "Parse"}) {
    (*scenario)->next(method);
  }
  return 0;
}
