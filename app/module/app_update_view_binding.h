#pragma once

#include "providers/providers_fwd.h"

namespace vesk::engine {
class ViewHost;
}

namespace vesk::app {

// Gives the app update the parts of the interface it reports through: the root navigator and its
// message dialog, the window's next frame and the quit sequence. The update dialog itself comes
// with the screens that show it; until then no update is prompted.
void bindAppUpdateView(foundation::ProviderContainer& container, engine::ViewHost& view);

}  // namespace vesk::app
