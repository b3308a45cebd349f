#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace vesk::standin_core {

// What the core takes from the options JSON of ChangeNimbrelSettings; everything else in it is
// kept as text and not interpreted.
struct CoreSettings {
  int mixedPort = 12334;                   // "mixed-port"; 0 turns the local proxy off
  std::chrono::seconds urlTestInterval{};  // "url-test-interval"; 0: test only at start
  std::string json = "{}";
};

std::expected<CoreSettings, std::string> parseCoreSettings(std::string_view json);

}  // namespace vesk::standin_core
