#pragma once

namespace vesk::ui {

// The widest a dialog, an account page's column and a toast may be.
inline constexpr double kDialogMaxWidth = 400;
inline constexpr double kAuthColumnMaxWidth = 480;
inline constexpr double kToastMaxWidth = 480;

// An account page's column sits at 40 % of the free height from the top; with no free height it
// starts at the top and scrolls.
double authColumnTop(double availableHeight, double contentHeight);

// The width of a scaled wordmark: the screen width times the factor, never wider than the space
// available.
double scaledWordmarkWidth(double screenWidth, double factor, double availableWidth);

// A page's toast: the window's width less 32, at most 480; 92 above the bottom on a mobile-width
// window (above the navigation bar), 24 otherwise.
double toastWidth(double windowWidth);
double toastBottomMargin(double windowWidth);

}  // namespace vesk::ui
