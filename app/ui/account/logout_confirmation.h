#pragma once

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"

namespace vesk::ui {

// Asks "Log out?" over the whole window; only a yes runs the logout, which is waited for. A "no"
// or a tap outside changes nothing.
QCoro::Task<void> confirmAndLogOut(foundation::ProviderContainer& container);

}  // namespace vesk::ui
