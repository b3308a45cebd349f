// The core's configuration as a subscription server may send it: parsed, and run as a start runs
// it (the outbound table, the test targets of the live group, a round of latency results and the
// group lists sent to the app). The core's own form must parse to itself.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core_config.h"
#include "outbound_table.h"

using namespace vesk::standin_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = parseCoreConfig(text);
  if (!config) return 0;
  const auto again = parseCoreConfig(config->normalised);
  if (!again || again->normalised != config->normalised) __builtin_trap();

  OutboundTable table(std::move(*config));
  const auto live = table.testTargets("");
  if (!live) __builtin_trap();
  std::vector<LatencyResult> results;
  const auto at = std::chrono::system_clock::now();
  int delay = 0;
  for (const auto& target : table.allTargets()) {
    delay = delay % 7 + 1;
    results.push_back(LatencyResult{target.tag, delay == 7 ? kFailedDelay : delay * 10, at});
  }
  table.recordLatencies(results);
  const auto groups = table.groups();
  const auto main = table.mainGroups();
  if (groups.items_size() == 0 || main.items_size() != 1 || table.inUse().empty()) __builtin_trap();
  table.addTraffic(1, 2);
  return 0;
}
