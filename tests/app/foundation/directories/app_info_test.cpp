/*
 * Pins the text forms of the app information and its enumerations, and the way back from a name to
 * a value, where an unknown name gives no value instead of an error.
 */
#include <gtest/gtest.h>

#include "directories/app_info.h"

namespace vesk::foundation {
namespace {

TEST(AppInfoTest, TextFormsOfTheEntityAndItsEnumerations) {
  const AppInfoEntity info{"VeskVPN", "1.6.3", "10603",          Release::general,
                           "windows", "10",    Environment::prod};
  EXPECT_EQ(textOf(info),
            "AppInfoEntity(name: VeskVPN, version: 1.6.3, buildNumber: 10603, release: "
            "Release.general, operatingSystem: windows, operatingSystemVersion: 10, environment: "
            "Environment.prod)");
  EXPECT_EQ(enumText(Environment::dev), "Environment.dev");
}

TEST(AppInfoTest, EnumerationsReadBackByName) {
  EXPECT_EQ(enumFromName<Environment>("prod"), Environment::prod);
  EXPECT_EQ(enumFromName<Environment>("staging"), std::nullopt);
  // enumName gives the bare name, without the type prefix that enumText puts before it.
  EXPECT_EQ(enumName(Release::googlePlay), "googlePlay");
}

}  // namespace
}  // namespace vesk::foundation
