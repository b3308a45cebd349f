#pragma once

#include <memory>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/verdict/account_state.h"
#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The renewal screen: the account verdict, followed live, and what the user can do about it:
// renew on the web site, check again, contact support or log out. A verdict that turns active
// thanks the user and goes home.
class RenewalModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "expired", "unavailable" or "active".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // Why and when the plan ended (expired).
  Q_PROPERTY(QString planEndText READ planEndText NOTIFY changed)
  // Where the plan is renewed (expired); empty for the account page.
  Q_PROPERTY(QString renewUrl READ renewUrl NOTIFY changed)
  // What the service's code means (unavailable).
  Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool stillBlocked READ stillBlocked NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  QString kind() const;
  QString title() const;
  QString planEndText() const;
  QString renewUrl() const;
  QString unavailableText() const;
  bool checking() const { return checking_; }
  bool stillBlocked() const { return stillBlocked_; }

  // Asks the subscription servers now and tells whether the verdict is still blocking.
  Q_INVOKABLE void checkAgain();
  // Closes the page, or goes home when there is no page to return to.
  Q_INVOKABLE void close();
  Q_INVOKABLE void logOut();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  QCoro::Task<void> runCheck();
  void follow(const account::AccountState* previous, const account::AccountState& next);

  account::AccountState verdict_ = account::AccountActive{};
  bool checking_ = false;
  bool stillBlocked_ = false;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
