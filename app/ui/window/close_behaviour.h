#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QObject>

#include "preferences/preferences_providers.h"
#include "providers/providers.h"
#include "records/enum_names.h"

namespace vesk::ui {

// What the window's close button does.
VESK_ENUM(ActionsAtClosing, ask, hide, exit)

// "action_at_close", stored by member name; `ask` by default.
const foundation::NotifierProvider<foundation::PreferenceNotifier<ActionsAtClosing, std::string>>&
actionAtCloseProvider();

// The close-confirmation dialog's state: the connection wording it shows (following the
// connection live while open) and the "remember my choice" box.
class CloseConfirmationModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the close handling")
  Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
  Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)

 public:
  explicit CloseConfirmationModel(foundation::ProviderContainer& container);
  ~CloseConfirmationModel() override;

  bool connected() const { return connected_; }
  bool remember() const { return remember_; }
  void setRemember(bool remember);
  // "Exit": quits with the dialog still open.
  Q_INVOKABLE void exitApp();

 signals:
  void connectedChanged();
  void rememberChanged();

 private:
  foundation::ProviderContainer& container_;
  foundation::ProviderSubscription status_;
  bool connected_ = false;
  bool remember_ = false;
};

// Shows the close-confirmation dialog (dismissible) and carries out the choice made in it; ends
// when the dialog has closed (a click outside it chooses nothing).
QCoro::Task<void> showCloseDialog(foundation::ProviderContainer& container);

// Stores the choice when `remember` is ticked, then quits or hides the window.
QCoro::Task<void> handleCloseChoice(foundation::ProviderContainer& container,
                                    ActionsAtClosing choice, bool remember);

}  // namespace vesk::ui
