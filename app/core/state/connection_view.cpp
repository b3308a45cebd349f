/*
 * Provides a ConnectionView with empty functions, shared so that what one holder fills in the
 * others see.
 */
#include "core/state/connection_view.h"

#include "providers/providers.h"

namespace vesk::core {

foundation::Provider<std::shared_ptr<ConnectionView>> connectionViewProvider(
    "connectionViewProvider", [](foundation::Ref&) { return std::make_shared<ConnectionView>(); });

}  // namespace vesk::core
