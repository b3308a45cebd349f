#pragma once

#include <expected>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "async/unit.h"
#include "core/connection/connection_failure.h"
#include "providers/providers_fwd.h"

namespace vesk::core {

// A core start or restart: success, or the core's refusal as a failure (not an error).
using CoreStartResult = std::expected<foundation::Unit, ConnectionFailure>;
using CoreStartOperation = std::function<QCoro::Task<CoreStartResult>()>;

// What every core start and restart runs through. The rule sets supply the real one (they may
// revert a downloaded set and start once more); the core itself knows nothing of them.
class CoreStartGuard {
 public:
  virtual ~CoreStartGuard() = default;
  // Runs `start` and gives the result to hand back for this start.
  virtual QCoro::Task<CoreStartResult> guardCoreStart(CoreStartOperation start) = 0;
};

// The connection repository's guard. The app module puts the rule-set guard here; left alone it
// runs each start once, unguarded.
extern foundation::Provider<std::shared_ptr<CoreStartGuard>> coreStartGuardProvider;

}  // namespace vesk::core
