/*
 * Maps each app locale to its language and country codes and builds text tags and QLocale objects
 * from them. localeCodes is the single source: tags come from it, platform locales from the tags,
 * and the supported list from running every enum value through both.
 */
#include "i18n/app_locale.h"

#include "records/enum_names.h"

namespace vesk::i18n {

LocaleCodes localeCodes(AppLocale locale) {
  switch (locale) {
    case AppLocale::en:
      return {"en", std::nullopt, std::nullopt};
    case AppLocale::ar:
      return {"ar", std::nullopt, std::nullopt};
    case AppLocale::es:
      return {"es", std::nullopt, std::nullopt};
    case AppLocale::fa:
      return {"fa", std::nullopt, std::nullopt};
    case AppLocale::fr:
      return {"fr", std::nullopt, std::nullopt};
    case AppLocale::id:
      return {"id", std::nullopt, std::nullopt};
    case AppLocale::ptBr:
      return {"pt", std::nullopt, "BR"};
    case AppLocale::ru:
      return {"ru", std::nullopt, std::nullopt};
    case AppLocale::tr:
      return {"tr", std::nullopt, std::nullopt};
    case AppLocale::zhCn:
      return {"zh", std::nullopt, "CN"};
    case AppLocale::zhTw:
      return {"zh", std::nullopt, "TW"};
  }
  // Reached only by a value that matches no enumerator; it falls back to English.
  return {"en", std::nullopt, std::nullopt};
}

std::vector<AppLocale> appLocales() { return foundation::enumValues<AppLocale>(); }

QString localeTag(AppLocale locale, QChar separator) {
  const LocaleCodes codes = localeCodes(locale);
  QString tag = QString::fromLatin1(codes.language.data(), codes.language.size());
  // The country is what keeps zhCn and zhTw apart, as both have the language "zh". With '_' as
  // separator ptBr gives "pt_BR", while fa gives just "fa".
  if (codes.country)
    tag += separator + QString::fromLatin1(codes.country->data(), codes.country->size());
  return tag;
}

QLocale platformLocale(AppLocale locale) { return QLocale(localeTag(locale)); }

QList<QLocale> supportedLocales() {
  QList<QLocale> locales;
  for (AppLocale locale : appLocales()) locales.append(platformLocale(locale));
  return locales;
}

}  // namespace vesk::i18n
