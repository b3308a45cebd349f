#include "core/service/core_service.h"

namespace vesk::core {

QCoro::Task<std::optional<std::string>> CoreService::setupCore() {
  // Nothing is loaded yet: the core bridge replaces this with the library's set-up.
  co_return std::nullopt;
}

foundation::Provider<std::shared_ptr<CoreService>> veskCoreServiceProvider(
    "veskCoreServiceProvider", [](foundation::Ref&) { return std::make_shared<CoreService>(); });

}  // namespace vesk::core
