/*
 * Puts a confirmation in front of the logout and stays suspended until the logout has ended, so a
 * caller that waits for it knows that both steps are over. The container is held by reference and
 * has to outlive both waits.
 */
#include "ui/account/logout_confirmation.h"

#include "account/session/logout_notifier.h"
#include "i18n/translations.h"
#include "providers/providers.h"
#include "ui/dialogs/confirm_dialog.h"

namespace vesk::ui {

QCoro::Task<void> confirmAndLogOut(foundation::ProviderContainer& container) {
  // There is no fallback text here: the translations must have loaded before this is called.
  const auto texts = container.read(i18n::translationsProvider).requireValue();
  const auto& auth = texts->auth();
  const auto dialogs = container.read(dialogNotifierProvider);
  const auto answer =
      co_await showConfirmDialog(*dialogs, {.title = auth.logoutConfirmTitle(),
                                            .message = auth.logoutConfirmBody(),
                                            .cancelLabel = auth.logoutCancel(),
                                            .confirmLabel = auth.logoutConfirmAction(),
                                            .destructive = true});
  // The logout notifier has not been touched up to this point, so leaving has nothing to undo.
  if (answer != true) co_return;
  // Listened to while it runs, so the logout's holder stays for its whole length.
  const auto holding =
      container.listen(account::logoutNotifierProvider, [](const auto*, const auto&) {});
  co_await container.notifier(account::logoutNotifierProvider)->logout();
}

}  // namespace vesk::ui
