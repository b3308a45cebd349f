#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "i18n/text_table.h"

namespace vesk::i18n::testing {

// The ten languages besides English, in AppLocale order.
inline const std::vector<AppLocale>& otherLanguages() {
  static const std::vector<AppLocale> languages{
      AppLocale::ar,   AppLocale::es, AppLocale::fa, AppLocale::fr,   AppLocale::id,
      AppLocale::ptBr, AppLocale::ru, AppLocale::tr, AppLocale::zhCn, AppLocale::zhTw};
  return languages;
}

// The table of `locale` as the app compiles it in, made once.
inline std::shared_ptr<const TextTable> compiledTable(AppLocale locale) {
  static std::map<AppLocale, std::shared_ptr<const TextTable>> made;
  if (const auto found = made.find(locale); found != made.end()) return found->second;
  for (const auto& builtIn : tables::builtInTables()) {
    if (builtIn.locale == locale) return made[locale] = builtIn.make();
  }
  throw std::logic_error("no compiled table for " + foundation::enumName(locale));
}

// The stored text of a key, placeholders and all, with the build's settings in.
inline QString storedText(AppLocale locale, std::string_view key) {
  const auto index = textKeyIndex(key);
  if (!index) throw std::logic_error("unknown key " + std::string(key));
  return compiledTable(locale)->text(*index);
}

}  // namespace vesk::i18n::testing
