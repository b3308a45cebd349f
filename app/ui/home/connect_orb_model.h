#pragma once

#include <memory>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/verdict/account_state.h"
#include "i18n/app_texts.h"
#include "ui/home/orb_state.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The orb slot of the home screen: the orb's state from the connection, the active location's
// latency (capped at 65,000 ms) and the account verdict, and the connect action.
class ConnectOrbModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString tint READ tint NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(bool ring READ ring NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool dimmed READ dimmed NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool blocked READ blocked NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  const OrbState& state() const { return state_; }
  QString tint() const { return QString::fromStdString(foundation::enumName(state_.tint)); }
  QString label() const { return QString::fromStdString(state_.label); }
  bool ring() const { return state_.ring; }
  bool enabled() const { return state_.enabled; }
  bool dimmed() const { return state_.dimmed; }
  bool connected() const { return state_.connected; }
  bool blocked() const { return state_.blocked; }

  // The orb was pressed: nothing when not enabled; the renewal screen when blocked; else the
  // connection toggle (once an active profile is known when not connected).
  Q_INVOKABLE void press();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void rebuild();

  foundation::AsyncValue<ShellConnectionStatus> connection_ =
      foundation::AsyncValue<ShellConnectionStatus>::loading();
  int latency_ = 0;
  account::AccountState verdict_ = account::AccountActive{};
  std::shared_ptr<const i18n::AppTexts> texts_;
  OrbState state_{.dimmed = true};
};

// The connect action for an orb in `state`.
QCoro::Task<void> connectOrbPressed(foundation::ProviderContainer& container, OrbState state);

}  // namespace vesk::ui
