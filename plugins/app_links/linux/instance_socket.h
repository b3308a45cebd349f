#pragma once

#include <cstddef>
#include <string>

namespace vesk::plugins::app_links {

// Where the running instance of this user and data folder takes forwarded links: a socket in
// the runtime folder, named after the user and the data folder ($XDG_DATA_HOME), so a private
// data folder (tests, scripts/run) has its own instance.
std::string instanceSocketPath();
// The lock the instance holds for its whole life, beside the socket.
std::string instanceLockPath();

// The longest link taken from a later start; a longer one is dropped (and said so).
inline constexpr std::size_t kMaxForwardedLinkBytes = 32 * 1024;

// Sends `link` (possibly empty) to the running instance; true when one took it.
bool forwardToRunningInstance(const std::string& link);

enum class InstanceClaim {
  // This process is the instance: it holds the lock until it ends, and the socket is bound.
  first,
  // A running instance took the link; this start ends.
  handedOver,
  // An instance holds the lock but took no link in the time given (it is ending, or hangs).
  busy,
};

// Makes this process the instance of its user and data folder, or hands `link` to the one that
// is. The lock makes two starts at the same moment agree on one instance; the socket is bound at
// once, so links of later starts wait in it until the app listens.
InstanceClaim claimInstance(const std::string& link);

// The socket that `claimInstance` bound, handed over once; -1 when there is none.
int takeClaimedSocket();

}  // namespace vesk::plugins::app_links
