#pragma once

#include <string>

#include "layout/breakpoints.h"

namespace vesk::ui {

// One measurement of the window: its layout class and the width it was taken at.
struct Breakpoint {
  foundation::Breakpoints name;
  double width;

  static Breakpoint forWidth(double width) {
    return {foundation::breakpointForWidth(width), width};
  }
  bool isMobile() const { return name == foundation::Breakpoints::mobile; }
  bool isDesktop() const { return name == foundation::Breakpoints::desktop; }
  bool operator==(const Breakpoint&) const = default;
};

// "Breakpoint{name: desktop, width: 1280.0}": the width always with a decimal digit.
std::string textOf(const Breakpoint& breakpoint);

}  // namespace vesk::ui
