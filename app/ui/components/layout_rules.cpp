/*
 * Plain arithmetic for sizes and positions, in which the max with 0.0 keeps a cramped window from
 * giving negative results.
 */
#include "ui/components/layout_rules.h"

#include <algorithm>

#include "layout/breakpoints.h"

namespace vesk::ui {

// Height 800 with content of 300 leaves 500 free, so the column starts at 200.
double authColumnTop(double availableHeight, double contentHeight) {
  return std::max(0.0, availableHeight - contentHeight) * 0.4;
}

double scaledWordmarkWidth(double screenWidth, double factor, double availableWidth) {
  return std::max(0.0, std::min(screenWidth * factor, availableWidth));
}

double toastWidth(double windowWidth) {
  return std::max(0.0, std::min(windowWidth - 32, kToastMaxWidth));
}

double toastBottomMargin(double windowWidth) {
  return foundation::isMobile(foundation::breakpointForWidth(windowWidth)) ? 92 : 24;
}

}  // namespace vesk::ui
