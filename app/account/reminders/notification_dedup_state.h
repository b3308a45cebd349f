#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <qcoro/qcorotask.h>

#include "preferences/shared_preferences.h"
#include "providers/providers_fwd.h"
#include "records/record.h"

namespace vesk::account {

// What the reminders have already announced, so that none is written twice for the same day or
// the same renewal. The empty state has every field absent.
struct NotificationDedupState {
  // The profile the record belongs to.
  std::optional<std::string> profileId;
  // The expiry (its anchor) for which expiryLastFiredDay counts.
  std::optional<std::string> expiryAnchorKey;
  // The local day (its day key) of the last expiry reminder.
  std::optional<std::string> expiryLastFiredDay;
  // The expiry anchor the renewal reminder was written for.
  std::optional<std::string> renewalFiredAnchor;

  bool operator==(const NotificationDedupState&) const = default;
  static constexpr std::string_view kRecordName = "NotificationDedupState";
  static constexpr auto kFields = std::tuple{
      foundation::field("profileId", &NotificationDedupState::profileId),
      foundation::field("expiryAnchorKey", &NotificationDedupState::expiryAnchorKey),
      foundation::field("expiryLastFiredDay", &NotificationDedupState::expiryLastFiredDay),
      foundation::field("renewalFiredAnchor", &NotificationDedupState::renewalFiredAnchor)};
};

inline constexpr char kNotificationsDedupStateKey[] = "notifications_dedup_state";

// The JSON text: the four keys in declaration order, each a string or null.
std::string dedupStateJson(const NotificationDedupState& state);
// The state of a JSON text; none for anything that is not an object whose fields are strings or
// null.
std::optional<NotificationDedupState> dedupStateFromJson(std::string_view text);

// The dedup record in the preference store.
class NotificationDedupStore {
 public:
  explicit NotificationDedupStore(std::shared_ptr<foundation::SharedPreferences> preferences)
      : preferences_(std::move(preferences)) {}

  // The stored state; the empty state when there is none or it cannot be read (silently).
  NotificationDedupState readDedupState() const;
  // Stores the state; fails (throws) when the store does not take it.
  QCoro::Task<void> writeDedupState(NotificationDedupState state) const;

 private:
  std::shared_ptr<foundation::SharedPreferences> preferences_;
};

// The store over the opened preference store (which must have loaded).
extern foundation::Provider<std::shared_ptr<NotificationDedupStore>> notificationDedupStoreProvider;

}  // namespace vesk::account
