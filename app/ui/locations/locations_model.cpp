/*
 * Feeds the locations page from the app's providers and carries its actions back to them.
 * attached() subscribes to the texts, the overview, the sort mode and the connection; their
 * changes run refresh() or the lighter refreshHeader(), and both end in one changed() signal.
 * group_ keeps the group that the rows were made from, so that a tapped row can be traced to its
 * outbound. Sorting and choosing run as detached tasks, and their results come back through the
 * subscriptions.
 */
#include "ui/locations/locations_model.h"

#include <QPointer>

#include "account/notices/in_app_notification_controller.h"
#include "async/unhandled_errors.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "i18n/translations.h"
#include "profiles/locations/choose_location.h"
#include "profiles/locations/proxies_overview_notifier.h"
#include "profiles/locations/proxies_sort_notifier.h"
#include "profiles/present/failure_presentation.h"
#include "ui/locations/location_in_use.h"
#include "ui/shell/shell_connection.h"

namespace vesk::ui {
namespace {

// The pick, and what a refusal by the core shows.
QCoro::Task<void> choose(QPointer<LocationsModel> model, foundation::ProviderContainer& container,
                         std::string groupTag, ncore::OutboundInfo outbound) {
  // The toasts and texts are fetched before the first wait, so the handler below has them ready
  // when the choice fails.
  auto toasts = container.read(account::inAppNotificationControllerProvider);
  const auto texts = container.read(i18n::translationsProvider).requireValue();
  try {
    co_await profiles::chooseLocation(container, std::move(groupTag), std::move(outbound), [model] {
      // The page may be closed while the choice is under way; the QPointer is then null and no
      // signal is sent.
      if (model) emit model->leave();
    });
  } catch (const std::exception&) {
    account::showErrorNotice(*toasts, profiles::failureMessage(*texts, std::current_exception()));
  }
}

}  // namespace

LocationsModel::~LocationsModel() = default;

void LocationsModel::attached(foundation::ProviderContainer& container) {
  // The rows are made again only when the group or the texts change: a new sort mode arrives as
  // a new group.
  auto rowsOn = [this](const auto*, const auto&) { refresh(); };
  auto headerOn = [this](const auto*, const auto&) { refreshHeader(); };
  keep(container.listen(i18n::translationsProvider, rowsOn));
  keep(container.listen(profiles::proxiesOverviewNotifierProvider, rowsOn));
  keep(container.listen(profiles::proxiesSortNotifierProvider, headerOn));
  keep(container.listen(shellConnectionStatusProvider, headerOn));
  // A pick on this page (or the core's own) becomes the location shown after a disconnect, also
  // when the home screen is not shown meanwhile.
  keep(container.listen(
      core::activeProxyNotifierProvider,
      [this](const auto*, const foundation::AsyncValue<ncore::OutboundInfo>& next) {
        // The bare name would mean the parameter of attached(), which this lambda does not
        // capture; with this-> it is the model's own accessor.
        auto& at = *this->container();
        const auto texts = at.read(i18n::translationsProvider).valueOr(nullptr);
        if (!next.hasError() && next.valueOrNone() && texts)
          keepSelectedLocationInStep(at, *next.valueOrNone(), *texts);
      },
      true));
  // Fills the page from what the providers hold now, without waiting for a first change.
  refresh();
}

void LocationsModel::refreshHeader() {
  auto& c = *container();
  const auto status = c.read(shellConnectionStatusProvider).valueOrNone();
  // A status that is not known yet compares unequal and so counts as not connected.
  connected_ = status == ShellConnectionStatus::connected;
  sortIndex_ = static_cast<int>(c.read(profiles::proxiesSortNotifierProvider));
  emit changed();
}

void LocationsModel::refresh() {
  auto& c = *container();
  const auto texts = c.read(i18n::translationsProvider).valueOr(nullptr);
  // Without texts no row can be titled, so the page stays as it is; the listener on the
  // translations calls again when they change.
  if (!texts) return;
  const auto status = c.read(shellConnectionStatusProvider).valueOrNone();
  connected_ = status == ShellConnectionStatus::connected;
  sortIndex_ = static_cast<int>(c.read(profiles::proxiesSortNotifierProvider));
  const auto overview = c.read(profiles::proxiesOverviewNotifierProvider);
  failureMessage_.clear();
  // The error is tested before the value, so a failure is shown even if an earlier value is still
  // held. The group and rows are emptied together, which leaves nothing for choose() to pick.
  if (overview.hasError()) {
    state_ = QStringLiteral("failure");
    failureMessage_ = QString::fromStdString(profiles::failureMessage(*texts, overview.error()));
    group_.reset();
    rows_.setRows({});
  } else if (!overview.hasValue()) {
    state_ = QStringLiteral("loading");
  } else if (overview.isLoading() && state_ == QStringLiteral("loaded")) {
    // Reloading with the group shown: it stays until the new one arrives.
  } else {
    state_ = QStringLiteral("loaded");
    // The overview's value can itself be without a group: the page is then loaded with no rows.
    group_ = *overview.valueOrNone();
    rows_.setRows(group_ ? locationRowsOf(*group_, *texts) : std::vector<LocationRowData>{});
  }
  emit changed();
}

void LocationsModel::testLatency() {
  if (!container() || !connected_) return;
  container()->notifier(core::activeProxyNotifierProvider)->testActiveLocation();
}

void LocationsModel::setSort(int index) {
  if (!container()) return;
  const auto modes = foundation::enumValues<profiles::ProxiesSort>();
  // The index comes from the view, so a number outside the list of modes is ignored.
  if (index < 0 || index >= static_cast<int>(modes.size())) return;
  foundation::runDetached(container()
                              ->notifier(profiles::proxiesSortNotifierProvider)
                              ->changeSort(modes[static_cast<std::size_t>(index)]));
}

void LocationsModel::choose(int row) {
  if (!container() || !group_ || row < 0 || row >= group_->items_size()) return;
  // The qualified name is needed because the member choose() hides the free function. The tag and
  // the outbound are passed by value, so the task keeps its own copies if refresh() replaces
  // group_ meanwhile.
  foundation::runDetached(
      ui::choose(QPointer<LocationsModel>(this), *container(), group_->tag(), group_->items(row)));
}

}  // namespace vesk::ui
