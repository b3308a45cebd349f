/*
 * Table-driven checks of how a locale reported by the device becomes one of the app's AppLocale
 * members. The tests take the steps separately: a platform tag is parsed into a DeviceLocale,
 * deprecated language and country codes are renewed, and a device locale is matched to a member.
 * The last test pins the member order together with the codes, tags and QLocale values that belong
 * to it. No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include "i18n/device_locale.h"

namespace vesk::i18n {
namespace {

// Passing {} for script or country gives an empty optional, which is distinct from an empty
// string, so a row can leave out a part that was not reported.
DeviceLocale device(std::string language, std::optional<std::string> script,
                    std::optional<std::string> country) {
  return DeviceLocale{std::move(language), std::move(script), std::move(country)};
}

TEST(DeviceLocaleTest, ResolvesTheDeviceLocaleToTheBestMember) {
  struct Case {
    DeviceLocale device;
    AppLocale expected;
  };
  // The rows fix the order of preference: language first, then country, then English. So fr-CA
  // stays fr although no member is tagged with CA, while de-BR reaches ptBr through BR. Between
  // the two Chinese members the country decides, and the script does not.
  const std::vector<Case> cases{
      {device("zh", {}, "CN"), AppLocale::zhCn},      // exact
      {device("zh", "Hans", "CN"), AppLocale::zhCn},  // script present: decided by country
      {device("zh", "Hant", "TW"), AppLocale::zhTw},
      {device("zh", {}, "TW"), AppLocale::zhTw},
      {device("zh", {}, "HK"), AppLocale::zhCn},  // no candidate with HK: the first one
      {device("zh", "Hant", "HK"), AppLocale::zhCn},
      {device("zh", {}, {}), AppLocale::zhCn},
      {device("pt", {}, "PT"), AppLocale::ptBr},  // the only Portuguese member
      {device("pt", {}, "BR"), AppLocale::ptBr},
      {device("pt", {}, {}), AppLocale::ptBr},
      {device("en", {}, "US"), AppLocale::en},
      {device("en", {}, {}), AppLocale::en},
      {device("ar", {}, "EG"), AppLocale::ar},
      {device("fa", {}, "IR"), AppLocale::fa},
      {device("es", {}, "MX"), AppLocale::es},
      {device("fr", {}, "CA"), AppLocale::fr},
      {device("ru", {}, "RU"), AppLocale::ru},
      {device("tr", {}, "TR"), AppLocale::tr},
      {device("in", {}, "ID"), AppLocale::id},  // renewed language code first
      {device("id", {}, "ID"), AppLocale::id},
      {device("iw", {}, "IL"), AppLocale::en},  // he: no member, no member in IL
      {device("de", {}, "DE"), AppLocale::en},
      {device("de", {}, {}), AppLocale::en},
      {device("de", {}, "BR"), AppLocale::ptBr},  // unsupported language, known country
      {device("ja", {}, "CN"), AppLocale::zhCn},
      {device("ko", {}, "TW"), AppLocale::zhTw},
      {device("und", {}, {}), AppLocale::en},  // the device reports no locale
      {DeviceLocale{}, AppLocale::en},
      {device("de", {}, "BU"), AppLocale::en},    // BU renews to MM: nothing there
      {device("ZH", {}, "tw"), AppLocale::zhTw},  // codes compared in their canonical case
  };
  for (const auto& c : cases) {
    // A missing part prints as nothing, so zh in CN without a script shows up as zh--CN in a
    // failure.
    SCOPED_TRACE(c.device.language + "-" + c.device.script.value_or("") + "-" +
                 c.device.country.value_or(""));
    EXPECT_EQ(resolveDeviceLocale(c.device), c.expected);
  }
}

TEST(DeviceLocaleTest, RenewsDeprecatedCodesAndKeepsTheRest) {
  // Rows such as en and xx map to themselves: a code without a replacement must come back as it
  // went in.
  const std::vector<std::pair<std::string, std::string>> languages{
      {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"}, {"mo", "ro"}, {"aam", "aas"},
      {"kzj", "dtp"}, {"yuu", "yug"}, {"drw", "prs"}, {"en", "en"}, {"zh", "zh"}, {"xx", "xx"}};
  for (const auto& [old, renewed] : languages) EXPECT_EQ(renewedLanguageCode(old), renewed) << old;
  const std::vector<std::pair<std::string, std::string>> countries{
      {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"},
      {"YD", "YE"}, {"ZR", "CD"}, {"BR", "BR"}, {"CN", "CN"}};
  for (const auto& [old, renewed] : countries) EXPECT_EQ(renewedCountryCode(old), renewed) << old;
}

TEST(DeviceLocaleTest, ReadsPlatformLocaleTags) {
  struct Case {
    std::string tag;
    DeviceLocale expected;
  };
  // Both - and _ separate parts, and letter case is normalised, so zh_hant_tw gives zh, Hant and
  // TW. Encoding, modifier and variant suffixes are dropped. The digits 419 count as a country,
  // while a tag with no usable language gives a default DeviceLocale.
  const std::vector<Case> cases{
      {"zh-Hans-CN", device("zh", "Hans", "CN")},
      {"zh_hant_tw", device("zh", "Hant", "TW")},
      {"pt_BR", device("pt", {}, "BR")},
      {"de_DE.UTF-8@euro", device("de", {}, "DE")},
      {"es-419", device("es", {}, "419")},
      {"fr", device("fr", {}, {})},
      {"sr-Latn", device("sr", "Latn", {})},
      {"en-US-posix", device("en", {}, "US")},
      {"C", DeviceLocale{}},
      {"POSIX", DeviceLocale{}},
      {"", DeviceLocale{}},
      {"1234", DeviceLocale{}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseLocaleTag(c.tag), c.expected) << c.tag;
}

TEST(DeviceLocaleTest, MembersCarryTheirCodesInDeclarationOrder) {
  EXPECT_EQ(foundation::enumText(AppLocale::ptBr), "AppLocale.ptBr");
  const auto locales = appLocales();
  ASSERT_EQ(locales.size(), 11);
  std::vector<QString> tags;
  tags.reserve(locales.size());
  for (AppLocale locale : locales) tags.push_back(localeTag(locale));
  // The list follows the enum order, so inserting a member also moves the indexes 6 and 10 used
  // below.
  EXPECT_EQ(tags, (std::vector<QString>{"en", "ar", "es", "fa", "fr", "id", "pt_BR", "ru", "tr",
                                        "zh_CN", "zh_TW"}));
  for (AppLocale locale : locales) EXPECT_FALSE(localeCodes(locale).script);

  const QList<QLocale> supported = supportedLocales();
  // A wrong size must end the test here, before the fixed indexes read past the list.
  ASSERT_EQ(supported.size(), 11);
  EXPECT_EQ(supported[6].language(), QLocale::Portuguese);
  EXPECT_EQ(supported[6].territory(), QLocale::Brazil);
  EXPECT_EQ(supported[10].territory(), QLocale::Taiwan);
  EXPECT_EQ(platformLocale(AppLocale::fa).language(), QLocale::Persian);
  EXPECT_EQ(platformLocale(AppLocale::zhCn).territory(), QLocale::China);
}

}  // namespace
}  // namespace vesk::i18n
