#pragma once

#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/verdict/account_state.h"
#include "i18n/app_texts.h"
#include "profiles/model/profile_entity.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The settings screen's card about the signed-in subscription: renewal while the verdict is not
// active, the profile with its plan status and refresh, the token copy and the logout. Without a
// profile it shows nothing.
class SubscriptionCardModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool showsRenewal READ showsRenewal NOTIFY changed)
  Q_PROPERTY(QString renewalTitle READ renewalTitle NOTIFY changed)
  Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
  Q_PROPERTY(QString planStatus READ planStatus NOTIFY changed)
  Q_PROPERTY(bool hasToken READ hasToken NOTIFY changed)
  Q_PROPERTY(bool loggingOut READ loggingOut NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  bool shown() const { return profile_.has_value(); }
  bool showsRenewal() const { return !account::isAccountActive(verdict_); }
  QString renewalTitle() const;
  QString profileName() const;
  // The subtitle of the profile row; empty for none.
  QString planStatus() const;
  bool hasToken() const;
  bool loggingOut() const { return loggingOut_; }

  Q_INVOKABLE void openRenewal();
  Q_INVOKABLE void refreshProfile();
  Q_INVOKABLE void copyToken();
  Q_INVOKABLE void logOut();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  std::optional<profiles::ProfileEntity> profile_;
  account::AccountState verdict_ = account::AccountActive{};
  bool loggingOut_ = false;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
