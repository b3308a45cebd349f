/*
 * Turns changes of the active profile into reminder rows, one evaluation at a time. The listener
 * skips unsettled values, reduces a remote profile with subscription info to an Evaluation and
 * queues it on a shared Chain. A single detached drain() empties that queue through
 * evaluateReminders, which reads the dedup record, asks planReminders what is due, inserts the
 * rows and then stores the record. Disposal marks the Chain dead and clears it, so a run in
 * progress may finish but no queued one starts.
 */
#include "account/reminders/notification_monitor.h"

#include "account/readers/json_readers.h"
#include "account/reminders/reminder_plan.h"
#include "async/error_text.h"
#include "async/unhandled_errors.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"
#include "profiles/parse/populate_headers.h"

namespace vesk::account {
namespace {

using ActiveProfile = foundation::AsyncValue<std::optional<profiles::ProfileEntity>>;

// Blank text comes back as a present empty string, not as none. The trim matters because
// isStoreAutoRenew compares exactly: "app_store " with a trailing space would not match.
std::optional<std::string> trimmed(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text).trimmed().toStdString();
}

}  // namespace

// Yields a function rather than a time, so each call reads the clock afresh.
foundation::Provider<std::function<QDateTime()>> reminderClockProvider(
    "reminderClockProvider", [](foundation::Ref&) -> std::function<QDateTime()> {
      return [] { return QDateTime::currentDateTime(); };
    });

QCoro::Task<void> evaluateReminders(NotificationDedupStore& store, NotificationDataSource& rows,
                                    std::function<QDateTime()> clock, std::string profileId,
                                    profiles::SubscriptionInfo info,
                                    std::optional<std::string> paymentProvider,
                                    std::optional<bool> autoRenew) {
  auto state = store.readDedupState();
  // The record serves one profile at a time: a different id, or none yet, starts an empty record
  // under this id.
  if (state.profileId != profileId) state = NotificationDedupState{.profileId = profileId};
  auto plan = planReminders(autoRenew, clock(), paymentProvider, std::move(state), info);
  for (const auto& [kind, threshold] : plan.reminders) {
    co_await rows.insertNotification(foundation::AppNotificationsCompanion{
        .id = newNotificationId(),
        .kind = kind,
        .thresholdValue = std::optional<std::int64_t>(threshold),
        .createdAt = clock()});
  }
  // Reached only when the inserts went through; a failed one leaves the old record, so its
  // reminder does not count as written.
  co_await store.writeDedupState(std::move(plan.state));
}

int NotificationMonitor::build() {
  // The dispose callback and drain() share ownership of the Chain, so it outlives the notifier
  // while a run is suspended.
  auto chain = std::make_shared<Chain>();
  chain->container = &ref().container();
  chain_ = chain;
  ref().onDispose([chain] {
    chain->alive = false;
    chain->pending.clear();
  });
  // Only changes count: the value present now is not evaluated.
  ref().listen(profiles::activeProfileProvider,
               [this](const ActiveProfile*, const ActiveProfile& next) {
                 if (next.isLoading() || next.hasError() || !next.hasValue()) return;
                 onProfile(*next.valueOrNone());
               });
  return 0;
}

void NotificationMonitor::onProfile(const std::optional<profiles::ProfileEntity>& profile) {
  if (!profile) return;
  const auto* remote = profiles::asRemote(*profile);
  if (!remote || !remote->subInfo) return;
  auto paymentProvider = trimmed(
      profiles::singleHeaderText(remote->populatedHeaders, "subscription-payment-provider"));
  auto autoRenew = parseBoolText(
      profiles::singleHeaderText(remote->populatedHeaders, "subscription-auto-renew"));
  chain_->pending.push_back(Evaluation{.profileId = remote->id,
                                       .info = *remote->subInfo,
                                       .paymentProvider = std::move(paymentProvider),
                                       .autoRenew = autoRenew});
  // A running drain() checks the queue again after each evaluation and picks this one up. A second
  // drain could read the record before the first has stored it and write the same reminder twice.
  if (!chain_->running) foundation::runDetached(drain(chain_));
}

QCoro::Task<void> NotificationMonitor::drain(std::shared_ptr<Chain> chain) {
  chain->running = true;
  while (chain->alive && !chain->pending.empty()) {
    auto next = std::move(chain->pending.front());
    chain->pending.pop_front();
    try {
      // What the run needs is taken at its start; it holds them and never reaches the container
      // after that.
      auto& container = *chain->container;
      // evaluateReminders takes the store and the rows by reference, so these locals have to live
      // until it ends.
      auto store = container.read(notificationDedupStoreProvider);
      auto rows = container.read(notificationDataSourceProvider);
      auto clock = container.read(reminderClockProvider);
      co_await evaluateReminders(*store, *rows, clock, std::move(next.profileId),
                                 std::move(next.info), std::move(next.paymentProvider),
                                 next.autoRenew);
    } catch (...) {
      foundation::loggerFor<NotificationMonitor>().warning(
          "notification evaluation failed", foundation::errorText(std::current_exception()));
    }
  }
  chain->running = false;
}

foundation::NotifierProvider<NotificationMonitor> notificationMonitorProvider(
    "notificationMonitorProvider");

}  // namespace vesk::account
