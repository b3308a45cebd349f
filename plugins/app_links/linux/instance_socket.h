#pragma once

#include <string>

namespace vesk::plugins::app_links {

// Where the running instance of this user and data folder takes forwarded links: a socket in
// the runtime folder, named after the user and the data folder ($XDG_DATA_HOME), so a private
// data folder (tests, scripts/run) has its own instance.
std::string instanceSocketPath();

// The longest link taken from a later start; a longer one is dropped (and said so).
inline constexpr std::size_t kMaxForwardedLinkBytes = 32 * 1024;

// Sends `link` (possibly empty) to the running instance; true when one took it.
bool forwardToRunningInstance(const std::string& link);

}  // namespace vesk::plugins::app_links
