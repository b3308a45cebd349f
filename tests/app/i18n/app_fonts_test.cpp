#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QResource>
#include <QTemporaryDir>
#include <QTextLayout>

#include "directories/app_directories.h"
#include "event_loop.h"
#include "i18n/app_fonts.h"
#include "i18n/locale_preferences.h"
#include "preferences/preferences_providers.h"
#include "qstring_printer.h"

namespace vesk::i18n {
namespace {

using testing::await;

// The fonts that draw `text` set in `family`, in the order of the runs.
QStringList fontsDrawing(const QString& text, const QString& family) {
  QTextLayout layout(text, QFont(family, 14));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList fonts;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    // A glyph index of 0 is the missing-glyph box.
    for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << text.toStdString();
    fonts << run.rawFont().familyName();
  }
  return fonts;
}

TEST(AppFontsTest, TheBuiltInFamiliesAreRegisteredOnceAfterTheLoad) {
  // The machine's own fonts know no Shabnam: the app brings it.
  EXPECT_FALSE(QFontDatabase::families().contains("Shabnam"));
  const auto loaded = loadAppFonts();
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(*loaded, (QStringList{"Geist", "Shabnam"}));
  const QStringList families = QFontDatabase::families();
  for (const QString family : {"Geist", "Shabnam"}) {
    EXPECT_EQ(families.count(family), 1) << family.toStdString();
    QList<int> weights;
    for (const QString& style : QFontDatabase::styles(family))
      weights << QFontDatabase::weight(family, style);
    std::ranges::sort(weights);
    EXPECT_EQ(weights, (QList<int>{QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}))
        << family.toStdString();
    EXPECT_EQ(QFontInfo(QFont(family)).family(), family);
  }
  // A second load registers nothing more.
  EXPECT_EQ(loadAppFonts(), loaded);
  EXPECT_EQ(QFontDatabase::families().count("Shabnam"), 1);
}

// The font database keeps the bytes it is given for as long as the app runs: a packed font would
// be unpacked into a heap copy, where an unpacked one is read in place.
TEST(AppFontsTest, TheBuiltInFontsAreStoredUnpacked) {
  const QStringList files = QDir(":/vesk/fonts").entryList({"*.ttf"}, QDir::Files);
  EXPECT_EQ(files.size(), 8);
  for (const QString& file : files) {
    const QResource font(QDir(":/vesk/fonts").filePath(file));
    EXPECT_EQ(font.compressionAlgorithm(), QResource::NoCompression) << file.toStdString();
    EXPECT_GT(font.size(), 10000) << file.toStdString();
  }
}

TEST(AppFontsTest, EachFamilyDrawsTheLettersOfItsLanguages) {
  ASSERT_TRUE(loadAppFonts());
  const QRawFont persian = QRawFont::fromFont(QFont("Shabnam"));
  for (char32_t c : {U'\u06cc', U'\u06a9', U'\u0654', U'\u06f1', U'\u00ab', U'\u061f', U'a'})
    EXPECT_TRUE(persian.supportsCharacter(c)) << std::hex << static_cast<int>(c);
  const QRawFont latin = QRawFont::fromFont(QFont("Geist"));
  for (char32_t c : {U'\u00e9', U'\u00e7', U'\u00e3', U'\u0130', U'\u0131', U'\u011f', U'\u0436',
                     U'\u0451', U'\u00bf', U'\u2026', U'\u2014', U'\u201c'})
    EXPECT_TRUE(latin.supportsCharacter(c)) << std::hex << static_cast<int>(c);

  // A Persian text, joiners and all, is drawn by Shabnam alone.
  EXPECT_EQ(fontsDrawing(QString::fromUtf8("اعلان\u200cها"), "Shabnam"), QStringList{"Shabnam"});
  // Chinese is not in Geist: the machine's CJK font draws it, with no missing glyph.
  EXPECT_FALSE(latin.supportsCharacter(U'\u7248'));
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::TraditionalChinese).isEmpty());
  for (const char* text : {"版本 Vesk VPN", "掃描 QR 碼"}) {
    const QStringList fonts = fontsDrawing(QString::fromUtf8(text), "Geist");
    EXPECT_TRUE(fonts.contains("Geist")) << text;
    EXPECT_GE(fonts.size(), 2) << text;
  }
}

TEST(AppFontsTest, ThePersianLocaleTakesShabnamAndEveryOtherLocaleGeist) {
  for (AppLocale locale : appLocales())
    EXPECT_EQ(fontFamilyFor(locale), locale == AppLocale::fa ? "Shabnam" : "Geist")
        << foundation::enumName(locale);

  QTemporaryDir dir;
  foundation::ProviderContainer container(std::vector<foundation::Override>{
      foundation::appDirectoriesProvider.overrideWithValue(
          foundation::AppDirectories{dir.path(), dir.path(), dir.path()}),
      deviceLocaleProvider.overrideWithValue(DeviceLocale{"fa", {}, "IR"})});
  await(container.future(foundation::sharedPreferencesProvider));
  EXPECT_EQ(container.read(fontFamilyProvider), "Shabnam");
  await(container.notifier(localePreferencesProvider)->changeLocale(AppLocale::zhCn));
  EXPECT_EQ(container.read(fontFamilyProvider), "Geist");
  await(container.notifier(localePreferencesProvider)->changeLocale(AppLocale::fa));
  EXPECT_EQ(container.read(fontFamilyProvider), "Shabnam");
}

}  // namespace
}  // namespace vesk::i18n
