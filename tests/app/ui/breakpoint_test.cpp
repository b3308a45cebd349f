/*
 * Checks how a width maps to one of three layout classes, how a breakpoint prints, and how the
 * mobile flag follows from the active class. The first two work on plain values. The third uses a
 * provider container, where setting the active class updates the derived flag and tells its
 * listeners.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/theme/breakpoint.h"
#include "ui/theme/breakpoint_notifier.h"

namespace vesk::ui {
namespace {

using foundation::Breakpoints;

TEST(BreakpointTest, EdgesOfTheThreeClasses) {
  struct Case {
    double width;
    Breakpoints expected;
  };
  // The lower edges are inclusive: 600 is already tablet and 840 already desktop. NaN compares as
  // less than no limit, and is expected in the widest class.
  for (const auto& [width, expected] :
       {Case{599.9, Breakpoints::mobile}, Case{600, Breakpoints::tablet},
        Case{839.9, Breakpoints::tablet}, Case{839.99, Breakpoints::tablet},
        Case{840, Breakpoints::desktop}, Case{0, Breakpoints::mobile},
        Case{std::nan(""), Breakpoints::desktop}})
    EXPECT_EQ(Breakpoint::forWidth(width).name, expected) << width;
}

TEST(BreakpointTest, TextForm) {
  EXPECT_EQ(textOf(Breakpoint::forWidth(1280)), "Breakpoint{name: desktop, width: 1280.0}");
  EXPECT_EQ(textOf(Breakpoint::forWidth(599.5)), "Breakpoint{name: mobile, width: 599.5}");
}

TEST(BreakpointTest, MobileFlagIsNothingUntilTheFirstMeasurement) {
  foundation::ProviderContainer container;
  EXPECT_EQ(container.read(isMobileBreakpointProvider), std::nullopt);
  int changes = 0;
  auto subscription = container.listen(isMobileBreakpointProvider,
                                       [&](const auto*, const std::optional<bool>&) { ++changes; });
  container.notifier(activeBreakpointNotifierProvider)->set(Breakpoints::tablet);
  EXPECT_EQ(container.read(isMobileBreakpointProvider), false);
  // Tablet to desktop: still not mobile, watchers are not told.
  container.notifier(activeBreakpointNotifierProvider)->set(Breakpoints::desktop);
  // The one change is from nothing to false; the flag stayed false when the class moved on to
  // desktop.
  EXPECT_EQ(changes, 1);
  container.notifier(activeBreakpointNotifierProvider)->set(Breakpoints::mobile);
  EXPECT_EQ(container.read(isMobileBreakpointProvider), true);
}

}  // namespace
}  // namespace vesk::ui
