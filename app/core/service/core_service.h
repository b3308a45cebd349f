#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "providers/providers.h"

namespace vesk::core {

// The app's side of the VPN core: set-up, start, stop and the core's streams.
class CoreService {
 public:
  virtual ~CoreService() = default;
  // Sets the core up; none on success, else the failure text.
  virtual QCoro::Task<std::optional<std::string>> setupCore();
};

extern foundation::Provider<std::shared_ptr<CoreService>> veskCoreServiceProvider;

}  // namespace vesk::core
