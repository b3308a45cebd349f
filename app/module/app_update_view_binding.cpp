/*
 * Fills the hooks of the app update's view object with functions over the dialog notifier, the
 * window and the container. Binding shows nothing itself; the work happens when a hook is called.
 * The window is held weakly, while the container is held by plain address and so must outlive
 * every call to the hooks that use it.
 */
#include "module/app_update_view_binding.h"

#include <chrono>

#include <QPointer>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

#include "async/timeout.h"
#include "providers/providers.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/update/app_update_dialog.h"
#include "ui/window/window_notifier.h"
#include "updates/app_update/app_update_view.h"
#include "vesk/engine/view_host.h"

namespace vesk::app {
namespace {

using namespace std::chrono_literals;

// A window that is hidden may draw nothing for a long time; the report does not wait for ever.
constexpr auto kFrameLimit = 5s;

// The request comes first because a window with nothing new to draw swaps no frame, and the wait
// would not end. A window already gone ends the wait at once.
QCoro::Task<void> frameOf(QPointer<QQuickWindow> window) {
  if (!window) co_return;
  window->requestUpdate();
  co_await qCoro(window.data(), &QQuickWindow::frameSwapped);
}

}  // namespace

void bindAppUpdateView(foundation::ProviderContainer& container, engine::ViewHost& view) {
  auto target = container.read(updates::appUpdateViewProvider);
  const auto dialogs = container.read(ui::dialogNotifierProvider);
  const QPointer<QQuickWindow> window = view.window();
  auto* owner = &container;
  target->hasNavigator = [dialogs] { return dialogs->attached(); };
  target->showUpdateDialog = [owner](updates::AppUpdateManifest offer) {
    return ui::showAppUpdateDialog(*owner, std::move(offer));
  };
  target->showMessageDialog = [dialogs](std::string title,
                                        std::string message) -> QCoro::Task<void> {
    co_await ui::showAppDialog(*dialogs,
                               ui::DialogContent{"MessageDialog",
                                                 {{"title", QString::fromStdString(title)},
                                                  {"message", QString::fromStdString(message)}}});
  };
  // A timeout is swallowed, so the caller goes on as if the frame had come; any other exception
  // still reaches it.
  target->nextFrame = [window]() -> QCoro::Task<void> {
    try {
      co_await foundation::withTimeout(frameOf(window), kFrameLimit);
    } catch (const foundation::TimeoutError&) {
    }
  };
  target->quitApp = [owner]() -> QCoro::Task<void> {
    co_await owner->notifier(ui::windowNotifierProvider)->quitApp();
  };
}

}  // namespace vesk::app
