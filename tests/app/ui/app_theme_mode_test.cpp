#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "directories/app_directories.h"
#include "event_loop.h"
#include "preferences/preferences_providers.h"
#include "preferences/shared_preferences.h"
#include "ui/theme/app_theme_mode.h"
#include "ui/theme/haptic_service.h"

namespace vesk::ui {
namespace {

using testing::await;

struct StoredMode {
  std::optional<std::string> stored;
  AppThemeMode expected;
};

class ThemeModeReadingTest : public ::testing::TestWithParam<StoredMode> {};

// Exact and case-sensitive: "light", "dark" and the older "black"; anything else is system.
TEST_P(ThemeModeReadingTest, StoredTextGivesTheMode) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(foundation::kPreferencesFileName);
  if (GetParam().stored)
    ASSERT_TRUE(await(
        foundation::SharedPreferences::open(file)->setString("theme_mode", *GetParam().stored)));
  foundation::ProviderContainer container({foundation::appDirectoriesProvider.overrideWithValue(
      foundation::AppDirectories{dir.path(), dir.path(), dir.path()})});
  await(container.future(foundation::sharedPreferencesProvider));
  EXPECT_EQ(container.read(themePreferencesProvider), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ThemeModeReadingTest,
                         ::testing::Values(StoredMode{std::nullopt, AppThemeMode::system},
                                           StoredMode{"light", AppThemeMode::light},
                                           StoredMode{"dark", AppThemeMode::dark},
                                           StoredMode{"black", AppThemeMode::dark},
                                           StoredMode{"Dark", AppThemeMode::system},
                                           StoredMode{"LIGHT", AppThemeMode::system},
                                           StoredMode{"", AppThemeMode::system},
                                           StoredMode{"system", AppThemeMode::system}));

// Haptic cues are on unless the store says false.
TEST(HapticServiceTest, MissingMeansOnAndStoredFalseMeansOff) {
  for (const auto& [stored, expected] :
       {std::pair<std::optional<bool>, bool>{std::nullopt, true}, {false, false}, {true, true}}) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(foundation::kPreferencesFileName);
    if (stored)
      ASSERT_TRUE(
          await(foundation::SharedPreferences::open(file)->setBool("haptic_feedback", *stored)));
    foundation::ProviderContainer container({foundation::appDirectoriesProvider.overrideWithValue(
        foundation::AppDirectories{dir.path(), dir.path(), dir.path()})});
    await(container.future(foundation::sharedPreferencesProvider));
    EXPECT_EQ(container.read(hapticServiceProvider), expected);
  }
}

}  // namespace
}  // namespace vesk::ui
