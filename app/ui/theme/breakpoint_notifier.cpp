/*
 * Derives a three-state mobile flag from the current layout class and recomputes it when that
 * class changes.
 */
#include "ui/theme/breakpoint_notifier.h"

namespace vesk::ui {

foundation::NotifierProvider<ActiveBreakpointNotifier> activeBreakpointNotifierProvider(
    "activeBreakpointNotifierProvider");

foundation::Provider<std::optional<bool>> isMobileBreakpointProvider(
    "isMobileBreakpointProvider", [](foundation::Ref& ref) -> std::optional<bool> {
      const auto current = ref.watch(activeBreakpointNotifierProvider);
      // Kept apart from false, so a watcher can tell "not measured yet" from "not mobile".
      if (!current) return std::nullopt;
      return foundation::isMobile(*current);
    });

}  // namespace vesk::ui
