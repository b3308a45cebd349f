/*
 * Checks how the app's language is chosen from the stored preference or the device, and how a
 * change is saved. A test writes a value to the preferences file in a temporary folder, builds a
 * ProviderContainer on that folder with a chosen device locale, and reads
 * localePreferencesProvider. The store has to be open before that read, which the container helper
 * sees to. What was saved is read back through a store opened again by path.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include "captured_log.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "i18n/locale_preferences.h"
#include "preferences/preferences_providers.h"

namespace vesk::i18n {
namespace {

using foundation::AppDirectories;
using foundation::LogLevel;
using foundation::Override;
using foundation::ProviderContainer;
using foundation::SharedPreferences;
using testing::await;
using testing::CapturedLog;

// GoogleTest builds a new fixture for each test, so the folder and the log start out empty. Cases
// looped over inside one test share both.
class LocalePreferencesTest : public ::testing::Test {
 protected:
  QString path() const { return QDir(dir.path()).filePath(foundation::kPreferencesFileName); }

  // A container whose store is opened from the temporary folder, on a device with `device`.
  std::unique_ptr<ProviderContainer> container(DeviceLocale device = {"en", {}, "US"}) {
    auto made = std::make_unique<ProviderContainer>(
        std::vector<Override>{foundation::appDirectoriesProvider.overrideWithValue(
                                  AppDirectories{dir.path(), dir.path(), dir.path()}),
                              deviceLocaleProvider.overrideWithValue(std::move(device))});
    // Waits until the store is open, because reading the locale before that throws. The test of
    // that error builds its own container for this reason.
    await(made->future(foundation::sharedPreferencesProvider));
    return made;
  }
  // ASSERT_TRUE returns from the function it stands in, so a failed write ends this helper and not
  // the test that called it.
  void store(const std::string& value) {
    ASSERT_TRUE(await(SharedPreferences::open(path())->setString(kLocalePreferenceKey, value)));
  }
  std::optional<std::string> stored() {
    return SharedPreferences::open(path())->getString(kLocalePreferenceKey);
  }

  QTemporaryDir dir;
  CapturedLog log;
};

TEST_F(LocalePreferencesTest, AStoredMemberNameIsTheChoice) {
  const std::vector<std::pair<std::string, AppLocale>> cases{
      {"ptBr", AppLocale::ptBr}, {"zh", AppLocale::zhCn}, {"zhTw", AppLocale::zhTw},
      {"zhCn", AppLocale::zhCn}, {"en", AppLocale::en},   {"fa", AppLocale::fa},
  };
  for (const auto& [value, expected] : cases) {
    store(value);
    // The device is Russian and no case expects Russian, so a right answer cannot have come from
    // the device.
    EXPECT_EQ(container(DeviceLocale{"ru", {}, "RU"})->read(localePreferencesProvider), expected)
        << value;
  }
  EXPECT_TRUE(log.lines(LogLevel::error).empty());
}

TEST_F(LocalePreferencesTest, AStoredTextThatNamesNoMemberIsLoggedAndReadAsEnglish) {
  // Names are matched exactly: wrong case, an underscore, a trailing space and an empty text are
  // all refused.
  for (const std::string value : {"pt", "EN", "", "zh_CN", "ptBr "}) {
    // Drops the error logged for the previous value, since the check below expects exactly one
    // line.
    log.clear();
    store(value);
    // English on a French device shows that an unreadable choice does not fall back to the device
    // language.
    EXPECT_EQ(container(DeviceLocale{"fr", {}, "FR"})->read(localePreferencesProvider),
              AppLocale::en)
        << value;
    EXPECT_EQ(log.lines(LogLevel::error),
              std::vector<std::string>{"LocalePreferences: error setting locale: [" + value + "]"});
    const auto error =
        std::ranges::find(log.records(), LogLevel::error, &foundation::LogRecord::level);
    // Must stop the test here, as the next line dereferences the iterator.
    ASSERT_NE(error, log.records().end());
    EXPECT_EQ(error->error, "no AppLocale member is named [" + value + "]");
    // The refused value stays in the store; reading does not replace it with English.
    EXPECT_EQ(stored(), value);
  }
}

TEST_F(LocalePreferencesTest, NothingStoredFollowsTheDeviceWithoutStoringIt) {
  // Regions and scripts decide between the two Chinese forms, Portuguese from Portugal gets ptBr,
  // and German ends up as English. "in" is the older code for Indonesian.
  const std::vector<std::pair<DeviceLocale, AppLocale>> cases{
      {{"zh", "Hans", "CN"}, AppLocale::zhCn}, {{"zh", "Hant", "TW"}, AppLocale::zhTw},
      {{"pt", {}, "PT"}, AppLocale::ptBr},     {{"de", {}, "DE"}, AppLocale::en},
      {{"in", {}, "ID"}, AppLocale::id},
  };
  for (const auto& [device, expected] : cases) {
    EXPECT_EQ(container(device)->read(localePreferencesProvider), expected) << device.language;
    // Also keeps the cases apart: a stored choice would override the device of the next one.
    EXPECT_EQ(stored(), std::nullopt);
  }
}

TEST_F(LocalePreferencesTest, ChangeLocaleSwitchesAtOnceAndStoresTheChoice) {
  auto c = container();
  ASSERT_EQ(c->read(localePreferencesProvider), AppLocale::en);
  std::vector<AppLocale> seen;
  auto subscription = c->listen(localePreferencesProvider,
                                [&](const AppLocale*, AppLocale next) { seen.push_back(next); });
  // The task is kept and not awaited yet, so that the lines below see the state while the change
  // is still pending.
  auto change = c->notifier(localePreferencesProvider)->changeLocale(AppLocale::fr);
  // The state changes before the write is waited for.
  EXPECT_EQ(c->read(localePreferencesProvider), AppLocale::fr);
  EXPECT_EQ(seen, std::vector<AppLocale>{AppLocale::fr});
  await(std::move(change));
  EXPECT_EQ(stored(), "fr");

  await(c->notifier(localePreferencesProvider)->changeLocale(AppLocale::ptBr));
  EXPECT_EQ(stored(), "ptBr");
  // A new container on a Russian device still gives ptBr, so the choice came from the store.
  EXPECT_EQ(container(DeviceLocale{"ru", {}, {}})->read(localePreferencesProvider),
            AppLocale::ptBr);
}

TEST_F(LocalePreferencesTest, ReadingBeforeTheStoreIsOpenIsAStateError) {
  const QString folder = dir.path();
  ProviderContainer c(std::vector<Override>{
      foundation::sharedPreferencesProvider.overrideWith(
          [folder](foundation::Ref&) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
            // The delay keeps the store closed long enough for the first read to come too early.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return foundation::openPreferences(folder);
          }),
      deviceLocaleProvider.overrideWithValue(DeviceLocale{"fa", {}, "IR"})});
  EXPECT_THROW(c.read(localePreferencesProvider), std::logic_error);
  // Once the store is open the choice is made again from it.
  await(c.future(foundation::sharedPreferencesProvider));
  // Nothing is stored, so the Persian device decides.
  EXPECT_EQ(c.read(localePreferencesProvider), AppLocale::fa);
}

TEST_F(LocalePreferencesTest, AStoredValueOfAnotherKindIsATypeError) {
  ASSERT_TRUE(await(SharedPreferences::open(path())->setInt(kLocalePreferenceKey, 3)));
  // A number under the key throws, unlike an unknown name, which is logged and read as English.
  EXPECT_THROW(container()->read(localePreferencesProvider), foundation::PreferenceTypeError);
}

}  // namespace
}  // namespace vesk::i18n
