#pragma once

#include "i18n/app_texts.h"
#include "ncore.pb.h"
#include "providers/providers_fwd.h"

namespace vesk::ui {

// Keeps the selected location (what the screens show after a disconnect) in step with the
// outbound in use: a named location becomes the selected one; an empty outbound and the generic
// picks (fastest server, auto rotate without a member) leave the choice as it is.
void keepSelectedLocationInStep(foundation::ProviderContainer& container,
                                const ncore::OutboundInfo& outbound, const i18n::AppTexts& texts);

}  // namespace vesk::ui
