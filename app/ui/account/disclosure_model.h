#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "preferences/preferences_providers.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// "vpn_disclosure_accepted" and "data_disclosure_accepted", false until the disclosure's
// "Agree & Continue".
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>&
vpnDisclosureAcceptedProvider();
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>&
dataDisclosureAcceptedProvider();

// A disclosure page ("vpn" or "data"): accepting stores the consent and moves on (the VPN one to
// the data one, that one home); declining asks to close the app, as the window's close button
// does, and stores nothing.
class DisclosureModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)

 public:
  using ViewModel::ViewModel;

  QString kind() const { return kind_; }
  void setKind(const QString& kind);

  Q_INVOKABLE void accept();
  Q_INVOKABLE void decline();

 signals:
  void kindChanged();

 protected:
  void attached(foundation::ProviderContainer&) override {}

 private:
  QCoro::Task<void> storeAndContinue();

  QString kind_ = QStringLiteral("vpn");
};

}  // namespace vesk::ui
