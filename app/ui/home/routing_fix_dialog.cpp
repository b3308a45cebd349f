/*
 * Builds the texts of the routing dialog for one adapter and shows it through the dialog host. The
 * content is a plain value, turned into a property map for the dialog, while a callback handles
 * the copy button and reports success in a toast. The coroutine stays suspended for as long as the
 * dialog is awaited.
 */
#include "ui/home/routing_fix_dialog.h"

#include "account/notices/in_app_notification_controller.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/platform/plugin_providers.h"

namespace vesk::ui {

// The keys repeat the field names; the dialog receives its texts only under these strings, so a
// renamed field needs both sides changed.
QVariantMap RoutingFixContent::toProperties() const {
  return {{"title", title},
          {"intro", intro},
          {"stepSharing", stepSharing},
          {"stepIncoming", stepIncoming},
          {"commandIntro", commandIntro},
          {"command", command},
          {"copyLabel", copyLabel},
          {"footer", footer},
          {"closeLabel", closeLabel}};
}

RoutingFixContent routingFixContent(const core::EgressAdapter& adapter,
                                    const i18n::AppTexts& texts) {
  const auto& routing = texts.connection().localRouting();
  const QString alias = QString::fromStdString(adapter.alias);
  return RoutingFixContent{.title = routing.dialogTitle({.adapter = alias}),
                           .intro = routing.intro({.adapter = alias}),
                           .stepSharing = routing.stepSharing({.adapter = alias}),
                           .stepIncoming = routing.stepIncoming(),
                           .commandIntro = routing.commandIntro(),
                           .command = QString::fromStdString(core::forwardingOffCommand(adapter)),
                           .copyLabel = routing.copy(),
                           .footer = routing.footer(),
                           .closeLabel = texts.common().close()};
}

// The adapter is taken by value, so the coroutine frame owns it. The container is only referenced
// and has to outlive the dialog.
QCoro::Task<void> showRoutingFixDialog(foundation::ProviderContainer& container,
                                       core::EgressAdapter adapter) {
  const auto texts = container.read(i18n::translationsProvider).valueOr(nullptr);
  // Without loaded translations there is nothing to show, so the task completes without opening a
  // dialog.
  if (!texts) co_return;
  const auto content = routingFixContent(adapter, *texts);
  const std::string copied = texts->connection().localRouting().copied().toStdString();
  // The command and the toast text are captured as copies, so the callback depends on neither the
  // content nor the texts; the container is captured by reference.
  auto copy = [&container, command = content.command, copied](const QString& action) {
    // Other actions of the dialog pass through here too and are ignored.
    if (action != QStringLiteral("copy")) return;
    // Copied only: the app never runs the command.
    if (!container.read(sharePluginProvider)->shareText(command)) {
      foundation::loggerFor<RoutingFixContent>().warning("the clipboard did not take the command");
      return;
    }
    account::showSuccessToast(*container.read(account::inAppNotificationControllerProvider),
                              copied);
  };
  // Kept in a local so that what the provider returned is held across the suspension below.
  auto dialogs = container.read(dialogNotifierProvider);
  co_await showAppDialog(*dialogs, DialogContent{QStringLiteral("RoutingFixDialog"),
                                                 content.toProperties(), std::move(copy)});
}

}  // namespace vesk::ui
