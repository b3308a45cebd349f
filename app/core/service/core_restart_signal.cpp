#include "core/service/core_restart_signal.h"

namespace vesk::core {

foundation::NotifierProvider<CoreRestartSignal> coreRestartSignalProvider(
    "coreRestartSignalProvider");

}  // namespace vesk::core
