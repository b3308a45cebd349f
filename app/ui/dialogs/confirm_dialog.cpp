/*
 * Asks a yes/no question through the shared dialog host and waits for the answer.
 */
#include "ui/dialogs/confirm_dialog.h"

namespace vesk::ui {

QCoro::Task<std::optional<bool>> showConfirmDialog(DialogHost& host, ConfirmDialogContent content) {
  const auto answer =
      co_await showAppDialog(host, DialogContent{QStringLiteral("ConfirmDialog"),
                                                 {{"title", content.title},
                                                  {"message", content.message},
                                                  {"cancelLabel", content.cancelLabel},
                                                  {"confirmLabel", content.confirmLabel},
                                                  {"destructive", content.destructive}}});
  // Only a real bool counts as an answer: toBool would also turn a non-zero number into true, so a
  // result of another type is treated like a dialog closed without one.
  if (!answer || !answer->isValid() || answer->typeId() != QMetaType::Bool) co_return std::nullopt;
  co_return answer->toBool();
}

}  // namespace vesk::ui
