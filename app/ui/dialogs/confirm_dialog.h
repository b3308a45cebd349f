#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QString>

#include "ui/dialogs/dialog_host.h"

namespace vesk::ui {

// A question with two answers: the title, the text, a "no" and a "yes" action; a destructive
// "yes" is drawn in the danger colour.
struct ConfirmDialogContent {
  QString title;
  QString message;
  QString cancelLabel;
  QString confirmLabel;
  bool destructive = false;
};

// Shows the question on the root navigator: true for yes, false for no, none when it was closed
// otherwise (a tap outside) or there is no navigator to show it on.
QCoro::Task<std::optional<bool>> showConfirmDialog(DialogHost& host, ConfirmDialogContent content);

}  // namespace vesk::ui
