#pragma once

#include <QString>

#include "i18n/app_locale.h"

namespace vesk::ui {

// A language's name in its own script, the same in every UI language: by the locale's tag (the
// language code, "_" and the country code when it has one); "Unknown" for any other tag.
QString nativeLanguageNameOfTag(const QString& tag);
QString nativeLanguageName(i18n::AppLocale locale);

}  // namespace vesk::ui
