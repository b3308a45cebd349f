#pragma once

#include <optional>

#include "layout/breakpoints.h"
#include "providers/providers.h"

namespace vesk::ui {

// The window's current layout class; none until the root view has been laid out once.
class ActiveBreakpointNotifier
    : public foundation::Notifier<std::optional<foundation::Breakpoints>> {
 public:
  std::optional<foundation::Breakpoints> build() override { return std::nullopt; }
  void set(foundation::Breakpoints breakpoint) { setState(breakpoint); }
};
extern foundation::NotifierProvider<ActiveBreakpointNotifier> activeBreakpointNotifierProvider;
// Whether the window is of mobile width; nothing until the first measurement is published.
extern foundation::Provider<std::optional<bool>> isMobileBreakpointProvider;

}  // namespace vesk::ui
