/*
 * Filters suggestions by the typed text, with a fallback for too few matches.
 */
#include "ui/components/suggestions.h"

namespace vesk::ui {

QStringList suggestionsFor(const QString& typed, const QStringList& suggestions) {
  QStringList matching;
  // Empty text is contained in every suggestion, so it keeps the whole list.
  for (const auto& suggestion : suggestions)
    if (suggestion.contains(typed, Qt::CaseInsensitive)) matching << suggestion;
  if (matching.size() >= 2) return matching;
  QStringList offered{typed};
  for (const auto& suggestion : suggestions)
    if (suggestion != typed) offered << suggestion;
  return offered;
}

}  // namespace vesk::ui
