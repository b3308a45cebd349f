/*
 * Connects the connection state's view object to the dialog notifier and the haptic service. Both
 * are looked up once, at binding, and captured by the hooks, so a later call does not go back to
 * the container.
 */
#include "module/connection_view_binding.h"

#include "core/state/connection_view.h"
#include "providers/providers.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/theme/haptic_service.h"

namespace vesk::app {
namespace {

// The parameters are taken by value because the coroutine outlives the hook call that starts it,
// and the dialog must keep its host and texts.
QCoro::Task<void> showFailure(std::shared_ptr<ui::DialogHost> dialogs,
                              std::optional<std::string> title, std::string body) {
  // A missing title stays missing instead of becoming an empty string.
  std::optional<QString> shownTitle;
  if (title) shownTitle = QString::fromStdString(*title);
  co_await ui::showFailureDialog(*dialogs, shownTitle, QString::fromStdString(body));
}

}  // namespace

void bindConnectionView(foundation::ProviderContainer& container) {
  auto target = container.read(core::connectionViewProvider);
  const auto dialogs = container.read(ui::dialogNotifierProvider);
  auto haptics = container.notifier(ui::hapticServiceProvider);
  target->showFailureDialog = [dialogs](std::optional<std::string> title, std::string body) {
    return showFailure(dialogs, std::move(title), std::move(body));
  };
  target->hapticsEnabled = [haptics] { return haptics->enabled(); };
  // The desktop has no haptic device: the service plays nothing, whatever the cue.
  target->playCue = [haptics](core::ConnectionCue) { haptics->hapticIfEnabled(); };
}

}  // namespace vesk::app
