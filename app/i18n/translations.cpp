/*
 * Produces the text tree for the chosen language. The provider follows the locale preference,
 * takes the loaders from textUnitsProvider and lets loadAppTexts build the tree from the table
 * that TextUnits::load delivers.
 */
#include "i18n/translations.h"

#include <exception>

#include "i18n/locale_preferences.h"
#include "providers/providers.h"

namespace vesk::i18n {

using foundation::Ref;

std::shared_ptr<const TextUnits> TextUnits::builtIn() {
  static const std::shared_ptr<const TextUnits> units = [] {
    auto made = std::make_shared<TextUnits>();
    for (const auto& table : tables::builtInTables()) {
      // English gets no loader, so load() would throw for it; loadAppTexts answers it beforehand.
      if (table.locale == AppLocale::en) continue;
      made->add(table.locale,
                [make = table.make]() -> QCoro::Task<std::shared_ptr<const TextTable>> {
                  co_return make();
                });
    }
    return made;
  }();
  return units;
}

TextUnits& TextUnits::add(AppLocale locale, Loader loader) {
  // A second loader for the same locale replaces the first.
  loaders_[locale] = std::move(loader);
  return *this;
}

QCoro::Task<std::shared_ptr<const TextTable>> TextUnits::load(AppLocale locale) const {
  const auto found = loaders_.find(locale);
  if (found == loaders_.end())
    throw TextUnitError("no text table for locale [" + foundation::enumName(locale) + "]");
  // The copy must live across the co_await: a loader that is a coroutine lambda reads its captures
  // from the function object, not from its own frame.
  const Loader loader = found->second;
  std::shared_ptr<const TextTable> table;
  try {
    table = co_await loader();
  } catch (const TextUnitError&) {
    throw;
  } catch (const std::exception& error) {
    throw TextUnitError("text table of locale [" + foundation::enumName(locale) +
                        "] failed to load: " + error.what());
  }
  if (!table || table->locale() != locale)
    throw TextUnitError("text table of locale [" + foundation::enumName(locale) +
                        "] is not loaded after its load");
  co_return table;
}

QCoro::Task<std::shared_ptr<const AppTexts>> loadAppTexts(AppLocale locale,
                                                          std::shared_ptr<const TextUnits> units) {
  // English never touches `units`. For other languages the by-value pointer keeps the loaders
  // alive while load is suspended.
  if (locale == AppLocale::en) co_return std::make_shared<const AppTexts>(englishTable());
  auto table = co_await units->load(locale);
  co_return std::make_shared<const AppTexts>(std::move(table));
}

foundation::Provider<std::shared_ptr<const TextUnits>> textUnitsProvider(
    "textUnitsProvider", [](Ref&) { return TextUnits::builtIn(); });

foundation::FutureProvider<std::shared_ptr<const AppTexts>> translationsProvider(
    "translationsProvider", [](Ref& ref) -> QCoro::Task<std::shared_ptr<const AppTexts>> {
      const AppLocale locale = ref.watch(localePreferencesProvider);
      auto units = ref.read(textUnitsProvider);
      co_return co_await loadAppTexts(locale, std::move(units));
    });

}  // namespace vesk::i18n
