/*
 * Carries a press of the close button through to hiding or quitting, and keeps the answer if the
 * user wants that. showCloseDialog opens the dialog over a model that it holds until the dialog
 * ends. Two paths lead from there to handleCloseChoice: the model calls it for an exit while the
 * dialog is still open, whereas hiding waits for the dialog's result. handleCloseChoice finishes
 * writing the preference before it touches the window.
 */
#include "ui/window/close_behaviour.h"

#include <stdexcept>

#include <QQmlEngine>

#include "async/unhandled_errors.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/shell/shell_connection.h"
#include "ui/window/window_notifier.h"

namespace vesk::ui {

using foundation::PreferenceNotifier;

const foundation::NotifierProvider<PreferenceNotifier<ActionsAtClosing, std::string>>&
actionAtCloseProvider() {
  using Notifier = PreferenceNotifier<ActionsAtClosing, std::string>;
  return foundation::preferenceProvider<ActionsAtClosing, std::string>(
      "action_at_close", ActionsAtClosing::ask,
      Notifier::Options{
          .offeredValues = foundation::enumValues<ActionsAtClosing>(),
          .mapFrom =
              [](const std::string& name) {
                // Names are matched against the enum's members: "hide" gives
                // ActionsAtClosing::hide, while an unknown name such as "minimize" throws instead
                // of turning into a default here.
                const auto member = foundation::enumFromName<ActionsAtClosing>(name);
                if (!member)
                  throw std::invalid_argument("no ActionsAtClosing member [" + name + "]");
                return *member;
              },
          .mapTo = [](const ActionsAtClosing& action) { return foundation::enumName(action); }});
}

CloseConfirmationModel::CloseConfirmationModel(foundation::ProviderContainer& container)
    : container_(container) {
  // The model belongs to the shared_ptr in showCloseDialog, so the QML engine must not delete it
  // as well.
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
  status_ = container_.listen(
      shellConnectionStatusProvider,
      [this](const foundation::AsyncValue<ShellConnectionStatus>*,
             const foundation::AsyncValue<ShellConnectionStatus>& next) {
        // During a reload or after an error the last known status still counts.
        const auto& value = next.valueOrNone();
        // With no status known yet, value is empty and this counts as not connected.
        const bool connected = value && *value == ShellConnectionStatus::connected;
        if (connected == connected_) return;
        connected_ = connected;
        emit connectedChanged();
      },
      true);
}

CloseConfirmationModel::~CloseConfirmationModel() = default;

void CloseConfirmationModel::setRemember(bool remember) {
  if (remember == remember_) return;
  remember_ = remember;
  emit rememberChanged();
}

void CloseConfirmationModel::exitApp() {
  // The task gets the value of the box, not the model, so it does not depend on the model once it
  // runs.
  foundation::runDetached(handleCloseChoice(container_, ActionsAtClosing::exit, remember_));
}

QCoro::Task<void> showCloseDialog(foundation::ProviderContainer& container) {
  // The dialog receives a raw pointer, so this frame has to keep the model until the wait is over;
  // remember() is read after that too.
  auto model = std::make_shared<CloseConfirmationModel>(container);
  auto dialogs = container.read(dialogNotifierProvider);
  const auto result = co_await showAppDialog(
      *dialogs,
      DialogContent{"CloseConfirmationDialog",
                    {{"model", QVariant::fromValue(static_cast<QObject*>(model.get()))}}});
  // "Keep running" closes the dialog with its choice; the dialog is gone by now.
  if (result && result->toString() == "hide")
    co_await handleCloseChoice(container, ActionsAtClosing::hide, model->remember());
}

QCoro::Task<void> handleCloseChoice(foundation::ProviderContainer& container,
                                    ActionsAtClosing choice, bool remember) {
  if (remember) co_await container.notifier(actionAtCloseProvider())->updatePreference(choice);
  auto window = container.notifier(windowNotifierProvider);
  // The callers pass exit or hide; anything other than exit would hide the window.
  if (choice == ActionsAtClosing::exit) {
    co_await window->quitApp();
  } else {
    window->hideAppWindow();
  }
}

}  // namespace vesk::ui
