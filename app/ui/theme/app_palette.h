#pragma once

#include <array>
#include <string_view>

#include <QColor>

namespace vesk::ui {

// The 21 colour roles of the app, in declaration order. Screens ask for a role, never a colour.
struct AppPalette {
  QColor background;
  QColor barBackground;
  QColor pageBackground;
  QColor cardBackground;
  QColor textPrimary;
  QColor textSecondary;
  QColor textMuted;
  QColor border;
  QColor shadow;
  QColor success;
  QColor warning;
  QColor danger;
  QColor orbDisconnected;
  QColor orbConnecting;
  QColor orbConnected;
  QColor orbError;
  QColor accent;
  QColor accentForeground;
  QColor brand;
  QColor orbFace;
  QColor highlight;

  static constexpr std::size_t kRoleCount = 21;
  // The roles by name, in declaration order, for code that walks all of them.
  static const std::array<std::string_view, kRoleCount>& roleNames();
  std::array<QColor, kRoleCount> colors() const;
  static AppPalette fromColors(const std::array<QColor, kRoleCount>& colors);

  // Every role interpolated linearly between this palette (t = 0) and `other` (t = 1).
  AppPalette lerp(const AppPalette& other, double t) const;

  bool operator==(const AppPalette&) const = default;
};

const AppPalette& darkPalette();
const AppPalette& lightPalette();

// Primary button text on the accent fill; the check mark on a checked box.
QColor onAccentColor();

}  // namespace vesk::ui
