#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QList>
#include <QLocale>
#include <QString>

#include "records/enum_names.h"

namespace vesk::i18n {

// The UI languages. The order is fixed: it is the order of every language list and of the
// matching of the device's locale.
VESK_ENUM(AppLocale, en, ar, es, fa, fr, id, ptBr, ru, tr, zhCn, zhTw)

// The language used whenever nothing else fits.
inline constexpr AppLocale kBaseLocale = AppLocale::en;

// The codes a locale carries: a language, and a script and a country where it names one.
struct LocaleCodes {
  std::string_view language;
  std::optional<std::string_view> script;
  std::optional<std::string_view> country;
};

LocaleCodes localeCodes(AppLocale locale);

// Every member in declaration order.
std::vector<AppLocale> appLocales();

// The toolkit's locale of a member: its language and country codes ("pt_BR", "fa").
QLocale platformLocale(AppLocale locale);
// The language code, the separator and the country code when there is one ("pt_BR", "en").
QString localeTag(AppLocale locale, QChar separator = u'_');
// The toolkit's locales of all members, in declaration order.
QList<QLocale> supportedLocales();

}  // namespace vesk::i18n
