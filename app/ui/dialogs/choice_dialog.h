#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "ui/dialogs/dialog_host.h"

namespace vesk::ui {

// The picker (an option sheet): the title, one row per label in order, the row at `selected`
// checked. The position of the row the user picked; none when the dialog was dismissed or there
// is no navigator to show it on.
QCoro::Task<std::optional<int>> showChoiceDialogAt(DialogHost& host, QString title,
                                                   QStringList labels, std::optional<int> selected);

// The picker over `options`, each labelled by `label`; the option picked, or none.
template <class T>
QCoro::Task<std::optional<T>> showChoiceDialog(DialogHost& host, QString title, T selected,
                                               std::vector<T> options,
                                               std::function<QString(const T&)> label) {
  QStringList labels;
  std::optional<int> selectedAt;
  for (std::size_t i = 0; i < options.size(); ++i) {
    labels << label(options[i]);
    if (options[i] == selected) selectedAt = static_cast<int>(i);
  }
  const auto picked = co_await showChoiceDialogAt(host, std::move(title), labels, selectedAt);
  if (!picked || *picked < 0 || *picked >= static_cast<int>(options.size())) co_return std::nullopt;
  co_return options[static_cast<std::size_t>(*picked)];
}

}  // namespace vesk::ui
