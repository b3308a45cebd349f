/*
 * Turns a list of labels into an option sheet and the sheet's answer back into a row number. A row
 * carries its index as its value, so the third label answers 2.
 */
#include "ui/dialogs/choice_dialog.h"

#include <QVariantList>
#include <QVariantMap>

namespace vesk::ui {

QCoro::Task<std::optional<int>> showChoiceDialogAt(DialogHost& host, QString title,
                                                   QStringList labels,
                                                   std::optional<int> selected) {
  QVariantList options;
  for (int i = 0; i < labels.size(); ++i)
    options << QVariantMap{{"value", i}, {"label", labels[i]}};
  // With no selection the sheet gets -1, which matches no row because rows count from 0.
  const auto result = co_await showAppDialog(
      host, DialogContent{"OptionSheet",
                          {{"title", std::move(title)},
                           {"options", options},
                           {"selected", selected ? QVariant(*selected) : QVariant(-1)}}});
  if (!result) co_return std::nullopt;
  bool number = false;
  const int picked = result->toInt(&number);
  if (!number) co_return std::nullopt;
  co_return picked;
}

}  // namespace vesk::ui
