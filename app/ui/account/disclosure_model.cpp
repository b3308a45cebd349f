/*
 * Stores the user's consent to the two disclosures and leads from one page to the next. accept()
 * writes the flag for the current kind and then navigates, while decline() leaves the flags alone
 * and hands over to the window's close handling.
 */
#include "ui/account/disclosure_model.h"

#include <QPointer>

#include "async/unhandled_errors.h"
#include "ui/router/app_router.h"
#include "ui/window/window_notifier.h"

namespace vesk::ui {

const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>&
vpnDisclosureAcceptedProvider() {
  return foundation::preferenceProvider<bool>("vpn_disclosure_accepted", false);
}

const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>&
dataDisclosureAcceptedProvider() {
  return foundation::preferenceProvider<bool>("data_disclosure_accepted", false);
}

void DisclosureModel::setKind(const QString& kind) {
  if (kind == kind_) return;
  kind_ = kind;
  emit kindChanged();
}

void DisclosureModel::accept() {
  if (container()) foundation::runDetached(storeAndContinue());
}

QCoro::Task<void> DisclosureModel::storeAndContinue() {
  QPointer<DisclosureModel> self(this);
  auto* owner = container();
  // Any kind other than "vpn" counts as the data disclosure. It is read once before the wait, so a
  // change of kind meanwhile cannot pair one page's flag with the other's destination.
  const bool vpn = kind_ == QStringLiteral("vpn");
  const auto& accepted = vpn ? vpnDisclosureAcceptedProvider() : dataDisclosureAcceptedProvider();
  // Navigation waits for the write, so an exception from it leaves the user on the page.
  co_await owner->notifier(accepted)->updatePreference(true);
  if (!self) co_return;
  owner->read(routerProvider)
      ->go(vpn ? QStringLiteral("/disclosure/data") : QStringLiteral("/home"));
}

void DisclosureModel::decline() {
  // On the desktop the request to leave the root screen is the window's close request.
  if (container())
    foundation::runDetached(container()->notifier(windowNotifierProvider)->handleWindowClose());
}

}  // namespace vesk::ui
