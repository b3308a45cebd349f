#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "database/database_errors.h"
#include "database/expression.h"
#include "database/sql_value.h"
#include "database/value.h"
#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::foundation {

// The kinds of in-app notifications, stored by name. Kept here because the table reads them; the
// account code uses this one enumeration.
VESK_ENUM(NotificationKind, expiryReminder, renewalReminder, subscriptionExpired,
          accountUnavailable)

// One row of app_notifications.
struct AppNotificationEntry {
  std::string id;
  NotificationKind kind = NotificationKind::expiryReminder;
  std::optional<std::int64_t> thresholdValue;
  DateTime createdAt;
  bool seen = false;
  bool dismissed = false;

  bool operator==(const AppNotificationEntry&) const = default;
  static constexpr std::string_view kRecordName = "AppNotificationEntry";
  static constexpr auto kFields =
      std::tuple{field("id", &AppNotificationEntry::id),
                 field("kind", &AppNotificationEntry::kind),
                 field("thresholdValue", &AppNotificationEntry::thresholdValue),
                 field("createdAt", &AppNotificationEntry::createdAt),
                 field("seen", &AppNotificationEntry::seen),
                 field("dismissed", &AppNotificationEntry::dismissed)};
};

// The JSON form: field names to values, `createdAt` as milliseconds since the epoch, the kind by
// name.
nlohmann::ordered_json toJson(const AppNotificationEntry& entry);

// A write to app_notifications: only present fields are written; an insert without `seen` or
// `dismissed` stores their defaults. `rowid` is never written.
struct AppNotificationsCompanion {
  Value<std::string> id;
  Value<NotificationKind> kind;
  Value<std::optional<std::int64_t>> thresholdValue;
  Value<DateTime> createdAt;
  Value<bool> seen;
  Value<bool> dismissed;
  Value<std::int64_t> rowid;

  bool operator==(const AppNotificationsCompanion&) const = default;
  static constexpr std::string_view kRecordName = "AppNotificationsCompanion";
  static constexpr auto kFields =
      std::tuple{field("id", &AppNotificationsCompanion::id),
                 field("kind", &AppNotificationsCompanion::kind),
                 field("thresholdValue", &AppNotificationsCompanion::thresholdValue),
                 field("createdAt", &AppNotificationsCompanion::createdAt),
                 field("seen", &AppNotificationsCompanion::seen),
                 field("dismissed", &AppNotificationsCompanion::dismissed),
                 field("rowid", &AppNotificationsCompanion::rowid)};
};

// The table object of app_notifications.
class AppNotificationsTable {
 public:
  using Row = AppNotificationEntry;
  using Companion = AppNotificationsCompanion;
  static constexpr std::string_view kTableName = "app_notifications";

  Column<std::string> id{kTableName, "id"};
  Column<NotificationKind> kind{kTableName, "kind"};
  Column<std::int64_t> thresholdValue{kTableName, "threshold_value"};
  Column<DateTime> createdAt{kTableName, "created_at"};
  Column<bool> seen{kTableName, "seen"};
  Column<bool> dismissed{kTableName, "dismissed"};

  static std::vector<std::string_view> primaryKey() { return {"id"}; }

  static AppNotificationEntry mapRow(const SqlRow& row, std::string_view prefix = {});
  static std::vector<ValidationProblem> validate(const AppNotificationsCompanion& companion,
                                                 bool inserting);
  static std::vector<std::pair<std::string_view, SqlValue>> columnValues(
      const AppNotificationsCompanion& companion);

  bool operator==(const AppNotificationsTable&) const { return true; }
};

}  // namespace vesk::foundation
