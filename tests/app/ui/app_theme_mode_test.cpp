/*
 * Checks how the theme mode and the haptic setting are read from stored preferences, including
 * missing and unexpected values. Each case builds a StoreContainer, which writes the raw value to
 * a preference file first and only then creates the provider container over the same directory.
 * The test then reads the provider once and compares the result.
 */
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

// A container over a private preference store in which `write` has put its values.
class StoreContainer {
 public:
  template <class Write>
  explicit StoreContainer(Write write) {
    // Runs before the container exists, so the providers meet the stored values on their very
    // first read.
    write(*foundation::SharedPreferences::open(
        QDir(dir_.path()).filePath(foundation::kPreferencesFileName)));
    container_ = std::make_unique<foundation::ProviderContainer>(
        std::vector<foundation::Override>{foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{dir_.path(), dir_.path(), dir_.path()})});
    // The tests read their providers synchronously, so the preferences have to be loaded by now.
    await(container_->future(foundation::sharedPreferencesProvider));
  }
  foundation::ProviderContainer& operator*() { return *container_; }

 private:
  // Declared before the container and therefore destroyed after it, so the directory outlives
  // whatever uses the file.
  QTemporaryDir dir_;
  std::unique_ptr<foundation::ProviderContainer> container_;
};

struct StoredMode {
  // Empty means the key is never written, which differs from the case that stores an empty string;
  // both must give system.
  std::optional<std::string> stored;
  AppThemeMode expected;
};

class ThemeModeReadingTest : public ::testing::TestWithParam<StoredMode> {};

// Exact and case-sensitive: "light", "dark" and the older "black"; anything else is system.
TEST_P(ThemeModeReadingTest, StoredTextGivesTheMode) {
  StoreContainer container([](foundation::SharedPreferences& store) {
    if (GetParam().stored) EXPECT_TRUE(await(store.setString("theme_mode", *GetParam().stored)));
  });
  EXPECT_EQ((*container).read(themePreferencesProvider), GetParam().expected);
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
    StoreContainer container([stored](foundation::SharedPreferences& store) {
      // Tests whether there is a value, not what it is: a stored false is written too, and only
      // nullopt leaves the key missing.
      if (stored) EXPECT_TRUE(await(store.setBool("haptic_feedback", *stored)));
    });
    EXPECT_EQ((*container).read(hapticServiceProvider), expected);
  }
}

}  // namespace
}  // namespace vesk::ui
