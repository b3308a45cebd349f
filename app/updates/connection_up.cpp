#include "updates/connection_up.h"
#include "providers/providers.h"

namespace vesk::updates {

// The connection state holder is not part of the app yet: until it is, no connection is ever up.
foundation::Provider<bool> connectionUpProvider("connectionUpProvider",
                                                [](foundation::Ref&) { return false; });

}  // namespace vesk::updates
