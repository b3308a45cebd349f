#pragma once

#include "providers/providers_fwd.h"

namespace vesk::engine {
class ViewHost;
}

namespace vesk::app {

// Gives the app update the parts of the interface it reports through: the root navigator with the
// update dialog and the message dialog, the window's next frame and the quit sequence.
void bindAppUpdateView(foundation::ProviderContainer& container, engine::ViewHost& view);

}  // namespace vesk::app
