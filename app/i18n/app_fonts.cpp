#include "i18n/app_fonts.h"

#include <optional>

#include <QDir>
#include <QFontDatabase>
#include <QResource>

#include "i18n/locale_preferences.h"

namespace vesk::i18n {
namespace {

constexpr char kFontResources[] = ":/vesk/fonts";

// The font database keeps the bytes of every font it is given. A file stored uncompressed (the
// build stores them so) is handed over in place, where the app's library holds it; the font
// database reading the file itself would keep a copy of each on the heap.
int registerFont(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
    return QFontDatabase::addApplicationFont(path);
  return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
      reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
}

}  // namespace

QString fontFamilyFor(AppLocale locale) {
  return QString::fromLatin1(locale == AppLocale::fa ? kPersianFontFamily : kLatinFontFamily);
}

std::expected<QStringList, AppFontError> loadAppFonts() {
  // Registering a file twice would list its family twice; the first success is kept.
  static std::optional<QStringList> registered;
  if (registered) return *registered;

  const QStringList files = QDir(kFontResources).entryList({"*.ttf"}, QDir::Files, QDir::Name);
  if (files.isEmpty()) return std::unexpected(AppFontError{"no fonts are built into the app"});
  QStringList families;
  for (const QString& file : files) {
    const int id = registerFont(QDir(kFontResources).filePath(file));
    if (id < 0)
      return std::unexpected(
          AppFontError{"the font database refused [" + file.toStdString() + "]"});
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(family)) families << family;
  }
  for (const char* needed : {kLatinFontFamily, kPersianFontFamily}) {
    if (!families.contains(QString::fromLatin1(needed)))
      return std::unexpected(
          AppFontError{std::string("no built-in font has the family [") + needed + "]"});
  }
  registered = families;
  return families;
}

foundation::Provider<QString> fontFamilyProvider("fontFamilyProvider", [](foundation::Ref& ref) {
  return fontFamilyFor(ref.watch(localePreferencesProvider));
});

}  // namespace vesk::i18n
