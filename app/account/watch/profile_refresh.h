#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"

namespace vesk::account {

// How the account asks the subscription servers about the active profile now instead of at the
// next periodic refresh: the foreground refresh's forced run. Their answer is what changes the
// account verdict.
struct ProfileRefresh {
  // Completes when the forced run has ended (at once when the refresh ignores the request).
  std::function<QCoro::Task<void>()> force;
};

extern foundation::Provider<std::shared_ptr<ProfileRefresh>> profileRefreshProvider;

}  // namespace vesk::account
