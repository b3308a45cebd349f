#include "descriptor_budget.h"

#include <algorithm>

#include <sys/resource.h>

namespace vesk::standin_core {

DescriptorBudget budgetFor(std::uint64_t limit) {
  // A quarter of the limit, and never less than 256, is kept for everything else.
  const std::uint64_t reserved = std::max<std::uint64_t>(256, limit / 4);
  const std::uint64_t spare = limit > reserved ? limit - reserved : 0;
  DescriptorBudget budget;
  budget.connects = static_cast<std::size_t>(std::clamp<std::uint64_t>(spare / 4, 4, 64));
  const std::uint64_t left = spare > budget.connects ? spare - budget.connects : 0;
  budget.proxyClients = static_cast<std::size_t>(std::clamp<std::uint64_t>(left / 2, 4, 256));
  return budget;
}

DescriptorBudget raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return budgetFor(1024);
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit cannot be the soft one; the current soft limit then stays.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return budgetFor(limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : limit.rlim_cur);
}

}  // namespace vesk::standin_core
