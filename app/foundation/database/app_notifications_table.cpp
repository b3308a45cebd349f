/*
 * Translates app_notifications data between its typed forms and the outside: `mapRow` reads a
 * result row into an entry and `toJson` writes an entry as JSON. For writes, `validate` reports
 * what a companion lacks and `columnValues` lists what it sets, both going by which fields are
 * present.
 */
#include "database/app_notifications_table.h"

namespace vesk::foundation {
namespace {

// A present field that holds an empty optional is still added, so "not written" and "written as
// empty" stay distinct.
template <class T>
void addIfPresent(std::vector<std::pair<std::string_view, SqlValue>>& values,
                  std::string_view column, const Value<T>& field) {
  if (field.present()) values.emplace_back(column, toSqlValue(field.value()));
}

}  // namespace

nlohmann::ordered_json toJson(const AppNotificationEntry& entry) {
  // The ordered type keeps insertion order, so the keys come out in the order of these
  // assignments.
  nlohmann::ordered_json json;
  json["id"] = entry.id;
  json["kind"] = enumName(entry.kind);
  json["thresholdValue"] = entry.thresholdValue ? nlohmann::ordered_json(*entry.thresholdValue)
                                                : nlohmann::ordered_json(nullptr);
  // An invalid date-time has no meaningful millisecond count and becomes null; one second after
  // the epoch becomes 1000.
  json["createdAt"] = entry.createdAt.isValid()
                          ? nlohmann::ordered_json(entry.createdAt.toMSecsSinceEpoch())
                          : nlohmann::ordered_json(nullptr);
  json["seen"] = entry.seen;
  json["dismissed"] = entry.dismissed;
  return json;
}

AppNotificationEntry AppNotificationsTable::mapRow(const SqlRow& row, std::string_view prefix) {
  const RowReader read(row, kTableName, prefix);
  return AppNotificationEntry{
      .id = read.text("id"),
      .kind = read.enumeration<NotificationKind>("kind"),
      .thresholdValue = read.optionalInteger("threshold_value"),
      .createdAt = read.dateTime("created_at"),
      .seen = read.boolean("seen"),
      .dismissed = read.boolean("dismissed"),
  };
}

// Collects problems instead of stopping at the first: an empty companion gives two for an insert,
// `id` and `created_at`, and none for an update, where absent columns are simply left alone.
std::vector<ValidationProblem> AppNotificationsTable::validate(const AppNotificationsCompanion& c,
                                                               bool inserting) {
  std::vector<ValidationProblem> problems;
  if (!c.id.present() && inserting) problems.push_back({"id", std::string(validation::kRequired)});
  if (c.createdAt.present()) {
    // An invalid date-time is the one null a typed companion can carry.
    if (!c.createdAt.value().isValid())
      problems.push_back({"created_at", std::string(validation::kNotNullable)});
  } else if (inserting) {
    problems.push_back({"created_at", std::string(validation::kRequired)});
  }
  // `kind` is left to SQLite; the other columns accept every value a companion can hold.
  return problems;
}

std::vector<std::pair<std::string_view, SqlValue>> AppNotificationsTable::columnValues(
    const AppNotificationsCompanion& c) {
  // The column names are views of string literals, so they stay valid after the companion is gone.
  std::vector<std::pair<std::string_view, SqlValue>> values;
  addIfPresent(values, "id", c.id);
  addIfPresent(values, "kind", c.kind);
  addIfPresent(values, "threshold_value", c.thresholdValue);
  addIfPresent(values, "created_at", c.createdAt);
  addIfPresent(values, "seen", c.seen);
  addIfPresent(values, "dismissed", c.dismissed);
  return values;
}

}  // namespace vesk::foundation
