/*
 * Defines the one provider object that the header declares for the restart signal.
 */
#include "core/service/core_restart_signal.h"
#include "providers/providers.h"

namespace vesk::core {

foundation::NotifierProvider<CoreRestartSignal> coreRestartSignalProvider(
    "coreRestartSignalProvider");

}  // namespace vesk::core
