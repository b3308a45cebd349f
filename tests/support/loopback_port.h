#pragma once

#include <cstdint>

namespace vesk::testing {

// A listening socket on 127.0.0.1 at a port the system picks; `port` receives it. Throws when
// the system refuses.
int listenOnLoopback(std::uint16_t& port, int backlog = 128);

// A loopback port that was free a moment ago.
std::uint16_t freeLoopbackPort();

}  // namespace vesk::testing
