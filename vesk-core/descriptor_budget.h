#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::standin_core {

// How many descriptors the core's own parts may hold open at once. What is left over stays for the
// gRPC listener and its calls, and for the app the core runs in: a listener that meets EMFILE
// stops accepting for good.
struct DescriptorBudget {
  std::size_t connects = 64;       // latency test connects in flight
  std::size_t proxyClients = 256;  // local proxy connections, each with its server connection
};

// The budget under a limit of `limit` open descriptors.
DescriptorBudget budgetFor(std::uint64_t limit);

// Raises the process's soft limit on open descriptors to its hard limit and gives the budget
// under the limit that holds afterwards.
DescriptorBudget raiseDescriptorLimit();

}  // namespace vesk::standin_core
