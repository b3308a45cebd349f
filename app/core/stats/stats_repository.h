#pragma once

#include <expected>
#include <memory>

#include "async/stream.h"
#include "core/stats/stats_failure.h"
#include "ncore.pb.h"
#include "providers/providers_fwd.h"

namespace vesk::core {

class CoreService;

using StatsEither = std::expected<ncore::SystemInfo, StatsFailure>;

// The core's traffic and resource figures as results that cannot fail: an error of the stream
// becomes one StatsFailure value, after which the stream ends.
class StatsRepository {
 public:
  explicit StatsRepository(std::shared_ptr<CoreService> core) : core_(std::move(core)) {}

  // Opens the core's statistics stream; a failure to open it is thrown to the caller.
  foundation::Stream<StatsEither> watchStats();

 private:
  std::shared_ptr<CoreService> core_;
};

extern foundation::Provider<std::shared_ptr<StatsRepository>> statsRepositoryProvider;

}  // namespace vesk::core
