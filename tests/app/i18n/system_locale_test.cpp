#include <gtest/gtest.h>

#include "i18n/device_locale.h"
#include "i18n/locale_preferences.h"
#include "providers/provider_container.h"

namespace vesk::i18n {
namespace {

// Runs with the process's locale set to Brazilian Portuguese (see the test's environment).
TEST(SystemLocaleTest, TheDeviceLocaleIsThePlatformsFirstPreferredLocale) {
  EXPECT_EQ(systemDeviceLocale(), (DeviceLocale{"pt", std::nullopt, "BR"}));
  EXPECT_EQ(resolveDeviceLocale(), AppLocale::ptBr);
  foundation::ProviderContainer container;
  EXPECT_EQ(container.read(deviceLocaleProvider), (DeviceLocale{"pt", std::nullopt, "BR"}));
}

}  // namespace
}  // namespace vesk::i18n
