/*
 * Checks the colours of the dark and light palettes, the blending between them, and how a change
 * of mode reaches the palette and a focused text field. The palette tests compare plain values
 * against a table, role by role. The theme tests work on the one Theme instance of the process, so
 * each sets the mode it starts from, and the one that turns reduced motion on turns it off again.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "qml_harness.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/theme.h"

namespace vesk::ui {
namespace {

struct RoleCase {
  const char* role;
  QRgb dark;
  QRgb light;
};

// Both variants, every role, as the design writes them (#AARRGGBB).
const RoleCase kRoles[] = {
    {"background", 0xFF101111, 0xFFFCF6EF},      {"barBackground", 0xFF111111, 0xFFF2ECE3},
    {"pageBackground", 0xFF1A1816, 0xFFFAF4EB},  {"cardBackground", 0xFF262320, 0xFFFFFCF6},
    {"textPrimary", 0xFFFFFFFF, 0xFF2A241F},     {"textSecondary", 0xB3FFFFFF, 0xFF6D5A4F},
    {"textMuted", 0x80FFFFFF, 0xFF766559},       {"border", 0x1FFFFFFF, 0xFFEFE6D9},
    {"shadow", 0x66000000, 0x142B1E12},          {"success", 0xFF3DD68C, 0xFF137A3A},
    {"warning", 0xFFE8C547, 0xFF9A5B06},         {"danger", 0xFFEF5F63, 0xFFC81E1E},
    {"orbDisconnected", 0xFF1E3A8A, 0xFF1E3A8A}, {"orbConnecting", 0xFFF59E0B, 0xFFF59E0B},
    {"orbConnected", 0xFFF59E0B, 0xFFF59E0B},    {"orbError", 0xFFF24444, 0xFFF24444},
    {"accent", 0xFFF59E0B, 0xFFF59E0B},          {"accentForeground", 0xFFF59E0B, 0xFFAD4F08},
    {"brand", 0xFFF59E0B, 0xFFF59E0B},           {"orbFace", 0xFFFFFFFF, 0xFFFFFFFF},
    {"highlight", 0x14FFFFFF, 0x1FD6A34A},
};

TEST(AppPaletteTest, BothVariantsHoldEveryRoleInDeclarationOrder) {
  const auto names = AppPalette::roleNames();
  const auto dark = darkPalette().colors();
  const auto light = lightPalette().colors();
  // Fatal because the loop indexes the table up to the role count; a shorter table would be read
  // past its end.
  ASSERT_EQ(std::size(kRoles), AppPalette::kRoleCount);
  for (std::size_t i = 0; i < AppPalette::kRoleCount; ++i) {
    SCOPED_TRACE(kRoles[i].role);
    EXPECT_EQ(names[i], kRoles[i].role);
    EXPECT_EQ(dark[i].rgba(), kRoles[i].dark);
    EXPECT_EQ(light[i].rgba(), kRoles[i].light);
  }
}

TEST(AppPaletteTest, LerpEndsAreTheTwoPalettesAndTheMiddleMixesEachChannel) {
  EXPECT_EQ(darkPalette().lerp(lightPalette(), 0), darkPalette());
  EXPECT_EQ(darkPalette().lerp(lightPalette(), 1), lightPalette());
  // Halfway, red is (255 + 42) / 2 = 148.5, rounded to 149 or 0x95; green is (255 + 36) / 2 =
  // 145.5, rounded to 0x92; blue is exactly 143 or 0x8F.
  const auto middle = darkPalette().lerp(lightPalette(), 0.5);
  // textPrimary: white to #2A241F.
  EXPECT_EQ(middle.textPrimary, QColor(0x95, 0x92, 0x8F, 0xFF));
}

TEST(ThemeTest, ModeChangeAnimatesOverTwoHundredMillisecondsAndReducedMotionSwitchesAtOnce) {
  auto& theme = Theme::instance();
  theme.setReducedMotion(false);
  // The second argument switches without animation, so the fade measured below starts from the
  // full dark palette.
  theme.setMode(Theme::Mode::dark, false);
  ASSERT_EQ(theme.palette()->value(), darkPalette());
  theme.setMode(Theme::Mode::light);
  testing::spinFor(std::chrono::milliseconds(80));
  // A copy taken 80 ms into the 200 ms fade, so both comparisons look at the same moment.
  const auto midway = theme.palette()->value();
  EXPECT_NE(midway, darkPalette());
  EXPECT_NE(midway, lightPalette());
  EXPECT_TRUE(testing::spinUntil([&] { return theme.palette()->value() == lightPalette(); },
                                 std::chrono::milliseconds(400)));
  EXPECT_FALSE(theme.dark());

  theme.setReducedMotion(true);
  theme.setMode(Theme::Mode::dark);
  // No event loop runs between the change and this check, so the palette must already be the final
  // one.
  EXPECT_EQ(theme.palette()->value(), darkPalette());
  theme.setReducedMotion(false);
}

// The focused field's outline: accentForeground of each theme, 1.5 px.
TEST(ThemeTest, FocusedFieldOutlineTakesTheThemesAccentForeground) {
  testing::QmlHarness harness;
  auto* root = harness.load(R"(
    import QtQuick
    import QtQuick.Controls
    Item {
      TextField { objectName: "field"; width: 200 }
      TextField { objectName: "other"; y: 60; width: 200 }
    })");
  auto* field = harness.find("field");
  ASSERT_NE(field, nullptr);
  struct Case {
    Theme::Mode mode;
    QRgb focused;
  };
  for (const auto& [mode, focused] :
       {Case{Theme::Mode::light, 0xFFAD4F08}, Case{Theme::Mode::dark, 0xFFF59E0B}}) {
    Theme::instance().setMode(mode, false);
    // Focus is moved away first, so the click on the field is a real gain of focus in both rounds.
    harness.click(harness.find("other"));
    harness.click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    auto* outline = field->findChild<QObject*>("fieldOutline");
    ASSERT_NE(outline, nullptr);
    // The same border object is read again after focus has left; its properties are live and show
    // the idle colour and width then.
    auto* border = outline->property("border").value<QObject*>();
    EXPECT_EQ(border->property("color").value<QColor>().rgba(), focused);
    EXPECT_DOUBLE_EQ(border->property("width").toDouble(), 1.5);
    // Unfocused: the border role, 1 px.
    harness.click(harness.find("other"));
    const auto idle = Theme::instance().palette()->value().border;
    EXPECT_EQ(border->property("color").value<QColor>(), idle);
    EXPECT_DOUBLE_EQ(border->property("width").toDouble(), 1);
  }
  static_cast<void>(root);
}

}  // namespace
}  // namespace vesk::ui
