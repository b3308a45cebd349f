/*
 * Finds a language's own name in a fixed table keyed by locale tag; the overload for a locale
 * makes the tag first and uses the same table.
 */
#include "ui/settings/native_language_name.h"

#include <map>

namespace vesk::ui {

QString nativeLanguageNameOfTag(const QString& tag) {
  static const std::map<QString, QString> kNames{
      {"ar", QString::fromUtf8("العربية")},
      {"en", QString::fromUtf8("English")},
      {"es", QString::fromUtf8("Español")},
      {"fa", QString::fromUtf8("فارسی")},
      {"fr", QString::fromUtf8("Français")},
      {"id", QString::fromUtf8("Bahasa Indonesia")},
      {"pt_BR", QString::fromUtf8("Português (Brasil)")},
      {"ru", QString::fromUtf8("Русский")},
      {"tr", QString::fromUtf8("Türkçe")},
      {"zh", QString::fromUtf8("中文 (中国)")},
      {"zh_CN", QString::fromUtf8("中文 (中国)")},
      {"zh_TW", QString::fromUtf8("中文 (台湾)")},
  };
  // The tag must match exactly, including case and underscore: "pt_BR" is found, while "pt" and
  // "pt-BR" both give "Unknown".
  const auto found = kNames.find(tag);
  return found != kNames.end() ? found->second : QStringLiteral("Unknown");
}

QString nativeLanguageName(i18n::AppLocale locale) {
  return nativeLanguageNameOfTag(i18n::localeTag(locale));
}

}  // namespace vesk::ui
