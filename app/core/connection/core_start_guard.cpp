/*
 * Provides the default guard, which awaits the start once and returns its result unchanged,
 * failures included.
 */
#include "core/connection/core_start_guard.h"
#include "providers/providers.h"

namespace vesk::core {

namespace {

class UnguardedStart final : public CoreStartGuard {
 public:
  // `start` is taken by value, so it lives in the coroutine frame across the await.
  QCoro::Task<CoreStartResult> guardCoreStart(CoreStartOperation start) override {
    CoreStartResult result = co_await start();
    co_return result;
  }
};

}  // namespace

foundation::Provider<std::shared_ptr<CoreStartGuard>> coreStartGuardProvider(
    "coreStartGuardProvider", [](foundation::Ref&) -> std::shared_ptr<CoreStartGuard> {
      return std::make_shared<UnguardedStart>();
    });

}  // namespace vesk::core
