#include "ui/autostart/auto_start_notifier.h"

namespace vesk::ui {

QCoro::Task<bool> AutoStartNotifier::build() {
  // Reading the start-at-login entry comes with the start-at-login service; off until then.
  co_return false;
}

foundation::AsyncNotifierProvider<AutoStartNotifier> autoStartNotifierProvider(
    "autoStartNotifierProvider");

}  // namespace vesk::ui
