#pragma once

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ncore.pb.h"
#include "providers/providers.h"

namespace vesk::core {

// The core's latest traffic and resource figures while the connection is up; the empty
// SystemInfo (all zeros) while it is not, and in place of a failure of the stream. Rebuilt, with
// a fresh stream, whenever the connection becomes or stops being connected.
class StatsNotifier : public foundation::AsyncNotifier<ncore::SystemInfo>,
                      public std::enable_shared_from_this<StatsNotifier> {
 public:
  static constexpr std::chrono::milliseconds kKeepAlive = std::chrono::seconds(10);

  // `keepAlive`: how long the figures and their stream outlive the last listener.
  explicit StatsNotifier(std::chrono::milliseconds keepAlive = kKeepAlive)
      : keepAlive_(keepAlive) {}

  QCoro::Task<ncore::SystemInfo> build() override;

 private:
  std::chrono::milliseconds keepAlive_;
};

extern foundation::AsyncNotifierProvider<StatsNotifier> statsNotifierProvider;

}  // namespace vesk::core
