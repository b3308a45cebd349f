#include "ui/theme/breakpoint_notifier.h"

namespace vesk::ui {

foundation::NotifierProvider<ActiveBreakpointNotifier> activeBreakpointNotifierProvider(
    "activeBreakpointNotifierProvider");

foundation::Provider<bool> isMobileBreakpointProvider(
    "isMobileBreakpointProvider", [](foundation::Ref& ref) {
      auto current = ref.watch(activeBreakpointNotifierProvider);
      return current && foundation::isMobile(*current);
    });

}  // namespace vesk::ui
