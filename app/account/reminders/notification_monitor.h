#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QDateTime>

#include "account/notifications/notification_data_source.h"
#include "account/reminders/notification_dedup_state.h"
#include "profiles/model/profile_entity.h"
#include "providers/providers.h"

namespace vesk::account {

// The current local time, as the reminders see it (tests fix it).
extern foundation::Provider<std::function<QDateTime()>> reminderClockProvider;

// Plans and writes the reminders of one profile: resets the dedup record when it belongs to
// another profile, inserts the planned rows, then stores the new record (always, unless an insert
// failed, so the next evaluation tries again).
QCoro::Task<void> evaluateReminders(NotificationDedupStore& store, NotificationDataSource& rows,
                                    std::function<QDateTime()> clock, std::string profileId,
                                    profiles::SubscriptionInfo info,
                                    std::optional<std::string> paymentProvider,
                                    std::optional<bool> autoRenew);

// Watches the active profile and evaluates the reminder rules on every change of its value (not
// for the value present when it starts). Evaluations run one after another; a failed one is
// logged and the next still runs. No timer: a day without a change writes nothing.
class NotificationMonitor : public foundation::Notifier<int> {
 public:
  int build() override;

 private:
  // One evaluation waiting for its turn.
  struct Evaluation {
    std::string profileId;
    profiles::SubscriptionInfo info;
    std::optional<std::string> paymentProvider;
    std::optional<bool> autoRenew;
  };
  // The pending evaluations; `container` is valid while `alive`.
  struct Chain {
    foundation::ProviderContainer* container = nullptr;
    std::deque<Evaluation> pending;
    bool running = false;
    bool alive = true;
  };
  void onProfile(const std::optional<profiles::ProfileEntity>& profile);
  static QCoro::Task<void> drain(std::shared_ptr<Chain> chain);

  std::shared_ptr<Chain> chain_;
};

extern foundation::NotifierProvider<NotificationMonitor> notificationMonitorProvider;

}  // namespace vesk::account
