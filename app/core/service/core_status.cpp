/*
 * Defines a notifier provider for CoreRestartSignal, named "coreRestartSignalProvider".
 */
#include "core/service/core_status.h"

namespace vesk::core {

foundation::NotifierProvider<CoreRestartSignal> coreRestartSignalProvider(
    "coreRestartSignalProvider");

}  // namespace vesk::core
