#include "core/stats/stats_repository.h"

#include "async/error_text.h"
#include "core/service/core_service.h"
#include "providers/providers.h"

namespace vesk::core {

foundation::Stream<StatsEither> StatsRepository::watchStats() {
  // Opened here, so that a failure to open reaches the caller at once.
  const auto source = core_->watchStats();
  return foundation::Stream<StatsEither>([source](foundation::StreamHandlers<StatsEither> out) {
    auto onData = out.onData;
    auto onDone = out.onDone;
    return source.listen(
        [onData](const ncore::SystemInfo& info) {
          if (onData) onData(StatsEither(info));
        },
        // The error is the stream's last value.
        [onData, onDone](std::exception_ptr error) {
          if (onData)
            onData(std::unexpected(StatsUnexpected{foundation::errorText(error), std::nullopt}));
          if (onDone) onDone();
        },
        onDone);
  });
}

foundation::Provider<std::shared_ptr<StatsRepository>> statsRepositoryProvider(
    "statsRepositoryProvider", [](foundation::Ref& ref) {
      return std::make_shared<StatsRepository>(ref.watch(veskCoreServiceProvider));
    });

}  // namespace vesk::core
