#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "i18n/app_locale.h"
#include "i18n/app_texts.h"
#include "i18n/text_table.h"
#include "providers/providers_fwd.h"

namespace vesk::i18n {

// A language's texts could not be loaded.
class TextUnitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the tables of the languages other than English come from. Each is made only when its
// language is chosen; English is always resident and never loaded.
class TextUnits {
 public:
  using Loader = std::function<QCoro::Task<std::shared_ptr<const TextTable>>()>;

  // The tables compiled into the app.
  static std::shared_ptr<const TextUnits> builtIn();

  TextUnits& add(AppLocale locale, Loader loader);
  bool has(AppLocale locale) const { return loaders_.contains(locale); }

  // Loads the table of `locale`; throws TextUnitError when there is none, when loading fails or
  // when the load ends without the table of that locale.
  QCoro::Task<std::shared_ptr<const TextTable>> load(AppLocale locale) const;

 private:
  std::map<AppLocale, Loader> loaders_;
};

// A new tree of `locale`: English at once, any other language after loading its table.
QCoro::Task<std::shared_ptr<const AppTexts>> loadAppTexts(
    AppLocale locale, std::shared_ptr<const TextUnits> units = TextUnits::builtIn());

// The language tables the app loads from; tests put their own in its place.
extern foundation::Provider<std::shared_ptr<const TextUnits>> textUnitsProvider;

// The tree of the chosen locale. It builds again whenever the chosen locale changes; while the
// new tree loads, readers keep the previous one.
extern foundation::FutureProvider<std::shared_ptr<const AppTexts>> translationsProvider;

}  // namespace vesk::i18n
