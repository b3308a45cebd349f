/*
 * Listens on the container and turns each settled true of the option notifier into one toast.
 */
#include "ui/shell/option_reconnect_notice.h"

#include "account/notices/in_app_notification_controller.h"
#include "core/state/config_option_notifier.h"
#include "i18n/translations.h"

namespace vesk::ui {

foundation::ProviderSubscription followOptionReconnects(foundation::ProviderContainer& container) {
  return container.listen(
      core::configOptionNotifierProvider,
      [&container](const foundation::AsyncValue<bool>*, const foundation::AsyncValue<bool>& next) {
        // A loading state can still carry the earlier true, so it is dropped before the value is
        // read; otherwise a reload could show the toast again.
        if (next.isLoading() || next.hasError() || !next.valueOr(false)) return;
        // Read when the toast is due, so it uses the language then in force; without texts the
        // toast is skipped.
        const auto texts = container.read(i18n::translationsProvider).valueOr(nullptr);
        if (!texts) return;
        account::showToast(*container.read(account::inAppNotificationControllerProvider),
                           texts->connection().reconnectMsg().toStdString(),
                           std::chrono::seconds(3));
      });
}

}  // namespace vesk::ui
