/*
 * Holds the two fixed palettes and lets code treat a palette as an array, role by role. To mix two
 * palettes, each is flattened into 21 entries, these are mixed one by one, and the result is put
 * back into the struct. This works only while the struct's fields, the name list, both conversions
 * and both colour tables share one order. All roles have the same type, so two swapped entries
 * would still compile.
 */
#include "ui/theme/app_palette.h"

namespace vesk::ui {
namespace {

// The digits are alpha, red, green, blue. fromRgba keeps the alpha, which QColor's constructor
// from a QRgb ignores: 0x80FFFFFF is white with alpha 128 of 255.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Both variants written out: the roles as the design gives them (the seed colour of the scheme
// only decides the accent, which is a role of its own here).
const AppPalette kDark{argb(0xFF101111), argb(0xFF111111), argb(0xFF1A1816), argb(0xFF262320),
                       argb(0xFFFFFFFF), argb(0xB3FFFFFF), argb(0x80FFFFFF), argb(0x1FFFFFFF),
                       argb(0x66000000), argb(0xFF3DD68C), argb(0xFFE8C547), argb(0xFFEF5F63),
                       argb(0xFF1E3A8A), argb(0xFFF59E0B), argb(0xFFF59E0B), argb(0xFFF24444),
                       argb(0xFFF59E0B), argb(0xFFF59E0B), argb(0xFFF59E0B), argb(0xFFFFFFFF),
                       argb(0x14FFFFFF)};

// Filled by position: the first value is background, the last is highlight.
const AppPalette kLight{argb(0xFFFCF6EF), argb(0xFFF2ECE3), argb(0xFFFAF4EB), argb(0xFFFFFCF6),
                        argb(0xFF2A241F), argb(0xFF6D5A4F), argb(0xFF766559), argb(0xFFEFE6D9),
                        argb(0x142B1E12), argb(0xFF137A3A), argb(0xFF9A5B06), argb(0xFFC81E1E),
                        argb(0xFF1E3A8A), argb(0xFFF59E0B), argb(0xFFF59E0B), argb(0xFFF24444),
                        argb(0xFFF59E0B), argb(0xFFAD4F08), argb(0xFFF59E0B), argb(0xFFFFFFFF),
                        argb(0x1FD6A34A)};

// The toolkit's linear colour interpolation: each ARGB channel on its own.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
  auto channel = [t](int from, int to) {
    // Rounds to the nearest integer: from 17 to 242 at t = 0.5 gives 129.5, so 130. t is not
    // clamped; outside 0 to 1 the result can leave the 0 to 255 that QColor accepts.
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

}  // namespace

const std::array<std::string_view, AppPalette::kRoleCount>& AppPalette::roleNames() {
  // An index here is the same role in colors(): entry 16 is accent in both.
  static const std::array<std::string_view, kRoleCount> names{
      "background",    "barBackground", "pageBackground",   "cardBackground", "textPrimary",
      "textSecondary", "textMuted",     "border",           "shadow",         "success",
      "warning",       "danger",        "orbDisconnected",  "orbConnecting",  "orbConnected",
      "orbError",      "accent",        "accentForeground", "brand",          "orbFace",
      "highlight"};
  return names;
}

std::array<QColor, AppPalette::kRoleCount> AppPalette::colors() const {
  return {background,    barBackground, pageBackground,   cardBackground, textPrimary,
          textSecondary, textMuted,     border,           shadow,         success,
          warning,       danger,        orbDisconnected,  orbConnecting,  orbConnected,
          orbError,      accent,        accentForeground, brand,          orbFace,
          highlight};
}

// The inverse of colors(): a palette taken apart there comes back equal.
AppPalette AppPalette::fromColors(const std::array<QColor, kRoleCount>& c) {
  return AppPalette{c[0],  c[1],  c[2],  c[3],  c[4],  c[5],  c[6],  c[7],  c[8],  c[9], c[10],
                    c[11], c[12], c[13], c[14], c[15], c[16], c[17], c[18], c[19], c[20]};
}

// At t = 1 each channel lands exactly on the value in `other`, so a finished fade compares equal
// to its target palette.
AppPalette AppPalette::lerp(const AppPalette& other, double t) const {
  const auto from = colors();
  const auto to = other.colors();
  std::array<QColor, kRoleCount> mixed;
  for (std::size_t i = 0; i < kRoleCount; ++i) mixed[i] = lerpColor(from[i], to[i], t);
  return fromColors(mixed);
}

const AppPalette& darkPalette() { return kDark; }
const AppPalette& lightPalette() { return kLight; }

// The same in both variants, and equal to the light palette's textPrimary.
QColor onAccentColor() { return argb(0xFF2A241F); }

}  // namespace vesk::ui
