#pragma once

#include "records/enum_names.h"

namespace vesk::foundation {

VESK_ENUM(Breakpoints, mobile, tablet, desktop)

// The layout class of a window width in logical pixels: below 600 mobile, from 840 desktop; a
// width that is not a number is desktop.
constexpr Breakpoints breakpointForWidth(double width) {
  if (width != width) return Breakpoints::desktop;
  if (width < 600) return Breakpoints::mobile;
  if (width >= 840) return Breakpoints::desktop;
  return Breakpoints::tablet;
}

constexpr bool isMobile(Breakpoints breakpoint) { return breakpoint == Breakpoints::mobile; }

}  // namespace vesk::foundation
