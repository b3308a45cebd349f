/*
 * Feeds the routing warning from the current alert and the texts. Both come in through listeners
 * set up in attached, which replace the stored value and emit changed so that QML reads the
 * properties again. The actions go the other way, opening the fix dialog or telling the notifier
 * to dismiss the alert.
 */
#include "ui/home/local_routing_banner_model.h"

#include "async/unhandled_errors.h"
#include "core/routing/local_routing_notifier.h"
#include "ui/home/routing_fix_dialog.h"

namespace vesk::ui {

QString LocalRoutingBannerModel::title() const {
  return texts_ ? texts_->connection().localRouting().title() : QString();
}

QString LocalRoutingBannerModel::body() const {
  // The sentence names the adapter, so it needs the alert as well as the texts, and either may
  // arrive first.
  if (!texts_ || !alert_) return {};
  return texts_->connection().localRouting().body(
      {.adapter = QString::fromStdString(alert_->adapter.alias)});
}

QString LocalRoutingBannerModel::howToFixLabel() const {
  return texts_ ? texts_->connection().localRouting().howToFix() : QString();
}

QString LocalRoutingBannerModel::dismissLabel() const {
  return texts_ ? texts_->notifications().dismiss() : QString();
}

void LocalRoutingBannerModel::attached(foundation::ProviderContainer& container) {
  using Alert = std::optional<core::RoutingAlert>;
  keep(container.listen(
      core::localRoutingNotifierProvider,
      [this](const Alert*, const Alert& next) {
        alert_ = next;
        emit changed();
      },
      true));
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
}

void LocalRoutingBannerModel::howToFix() {
  // The banner does not wait for the dialog.
  if (container() && alert_)
    foundation::runDetached(showRoutingFixDialog(*container(), alert_->adapter));
}

void LocalRoutingBannerModel::dismiss() {
  // The stored alert is left alone here: the banner hides when the listener receives an alert that
  // is dismissed or gone.
  if (container()) container()->notifier(core::localRoutingNotifierProvider)->dismissRoutingAlert();
}

}  // namespace vesk::ui
