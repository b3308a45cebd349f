#pragma once

#include "preferences/preferences_providers.h"

namespace vesk::ui {

// Haptic cues on or off: the preference "haptic_feedback", true when missing; read once per run.
// This desktop build has no haptic device, so playing a cue does nothing either way.
class HapticService : public foundation::Notifier<bool> {
 public:
  bool build() override;
  bool enabled() const { return state(); }
  // Plays the platform's cue when enabled; never fails.
  void hapticIfEnabled() const {}
};
extern foundation::NotifierProvider<HapticService> hapticServiceProvider;

}  // namespace vesk::ui
