/*
 * Seeds the switch with read rather than watch, so a later change of the preference does not
 * rebuild it.
 */
#include "ui/theme/haptic_service.h"

namespace vesk::ui {

bool HapticService::build() {
  return ref().read(foundation::preferenceProvider<bool>("haptic_feedback", true));
}

foundation::NotifierProvider<HapticService> hapticServiceProvider("hapticServiceProvider");

}  // namespace vesk::ui
