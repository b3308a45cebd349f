#pragma once

#include <optional>
#include <string>

#include "providers/providers.h"

namespace vesk::core {

// The outbound the core uses now, while connected; none otherwise.
class ActiveProxyNotifier : public foundation::AsyncNotifier<std::optional<std::string>> {
 public:
  QCoro::Task<std::optional<std::string>> build() override { co_return std::nullopt; }
};
extern foundation::AsyncNotifierProvider<ActiveProxyNotifier> activeProxyNotifierProvider;

}  // namespace vesk::core
