/*
 * Supplies the system clock as a shared `Clock`, so its readers depend only on the interface.
 */
#include "clock/clock_provider.h"

#include "clock/system_clock.h"
#include "providers/providers.h"

namespace vesk::foundation {

Provider<std::shared_ptr<Clock>> clockProvider("clockProvider", [](Ref&) {
  return std::static_pointer_cast<Clock>(std::make_shared<SystemClock>());
});

}  // namespace vesk::foundation
