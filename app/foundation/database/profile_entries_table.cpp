/*
 * Converts profile entries between their forms: a database row to a ProfileEntry, a ProfileEntry
 * to JSON, and a companion to the column and value list of a write. Rows and writes use the
 * snake_case column names of the schema, JSON the camelCase field names. The lists are kept by
 * hand and the names are plain strings, so a new or renamed column has to be carried through each
 * of them. Presence decides what a companion writes, and validate reads it the same way as
 * columnValues.
 */
#include "database/profile_entries_table.h"

namespace vesk::foundation {
namespace {

// Missing and invalid date-times both give nullopt, because an invalid one has no meaningful
// millisecond value. One second after the epoch gives 1000.
std::optional<std::int64_t> millisOf(const std::optional<DateTime>& value) {
  if (!value || !value->isValid()) return std::nullopt;
  return value->toMSecsSinceEpoch();
}

template <class T>
void addIfPresent(std::vector<std::pair<std::string_view, SqlValue>>& values,
                  std::string_view column, const Value<T>& field) {
  // An absent field is left out, so an update keeps the stored value. A present field holding an
  // empty optional is still added, which is how a column is cleared.
  if (field.present()) values.emplace_back(column, toSqlValue(field.value()));
}

}  // namespace

nlohmann::ordered_json toJson(const ProfileEntry& entry) {
  // ordered_json keeps insertion order, so the order of the assignments below is the order of the
  // keys in the output.
  nlohmann::ordered_json json;
  // Empty optionals become JSON null instead of a missing key, so each object has the same set of
  // keys. The explicit return type lets one lambda serve the text and integer fields alike.
  const auto optional = [](const auto& value) -> nlohmann::ordered_json {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  json["id"] = entry.id;
  json["type"] = enumName(entry.type);
  json["active"] = entry.active;
  json["name"] = entry.name;
  json["url"] = optional(entry.url);
  // The plain date-time is wrapped in an optional for the call, so an invalid one also comes out
  // as null.
  json["lastUpdate"] = optional(millisOf(entry.lastUpdate));
  // The cast gives both branches one type and fixes the count as a 64-bit integer; an interval of
  // one hour is written as 3600000000.
  json["updateInterval"] =
      optional(entry.updateInterval ? std::optional<std::int64_t>(entry.updateInterval->count())
                                    : std::nullopt);
  json["upload"] = optional(entry.upload);
  json["download"] = optional(entry.download);
  json["total"] = optional(entry.total);
  json["expire"] = optional(millisOf(entry.expire));
  json["refillDate"] = optional(millisOf(entry.refillDate));
  json["webPageUrl"] = optional(entry.webPageUrl);
  json["supportUrl"] = optional(entry.supportUrl);
  json["populatedHeaders"] = optional(entry.populatedHeaders);
  json["profileOverride"] = optional(entry.profileOverride);
  json["userOverride"] = optional(entry.userOverride);
  json["sourceToken"] = optional(entry.sourceToken);
  json["fallbackUrl"] = optional(entry.fallbackUrl);
  json["fallbackSourceToken"] = optional(entry.fallbackSourceToken);
  return json;
}

// The plain readers serve the five columns the schema declares NOT NULL, the optional ones the
// nullable rest. Designated initializers must follow the declaration order of ProfileEntry, so a
// reordered struct needs the same change here.
ProfileEntry ProfileEntriesTable::mapRow(const SqlRow& row, std::string_view prefix) {
  const RowReader read(row, kTableName, prefix);
  return ProfileEntry{
      .id = read.text("id"),
      .type = read.enumeration<ProfileType>("type"),
      .active = read.boolean("active"),
      .name = read.text("name"),
      .url = read.optionalText("url"),
      .lastUpdate = read.dateTime("last_update"),
      .updateInterval = read.optionalDuration("update_interval"),
      .upload = read.optionalInteger("upload"),
      .download = read.optionalInteger("download"),
      .total = read.optionalInteger("total"),
      .expire = read.optionalDateTime("expire"),
      .refillDate = read.optionalDateTime("refill_date"),
      .webPageUrl = read.optionalText("web_page_url"),
      .supportUrl = read.optionalText("support_url"),
      .populatedHeaders = read.optionalText("populated_headers"),
      .profileOverride = read.optionalText("profile_override"),
      .userOverride = read.optionalText("user_override"),
      .sourceToken = read.optionalText("source_token"),
      .fallbackUrl = read.optionalText("fallback_url"),
      .fallbackSourceToken = read.optionalText("fallback_source_token"),
  };
}

// Collects all problems instead of stopping at the first. A missing field counts only when
// inserting, since an update leaves it untouched; the value of a present field is checked in both
// cases.
std::vector<ValidationProblem> ProfileEntriesTable::validate(const ProfileEntriesCompanion& c,
                                                             bool inserting) {
  std::vector<ValidationProblem> problems;
  // Hands `present` back so that the checks below can chain on it with && and never read the value
  // of an absent field.
  const auto required = [&](bool present, std::string_view column) {
    if (!present && inserting)
      problems.push_back({std::string(column), std::string(validation::kRequired)});
    return present;
  };
  required(c.id.present(), "id");
  required(c.active.present(), "active");
  // An insert without a name reports only the missing field, an empty name reports the minimum
  // length, and an update without a name reports nothing.
  if (required(c.name.present(), "name") && c.name.value().empty())
    problems.push_back({"name", validation::minLength(1)});
  // An invalid date-time is the one null a typed companion can carry.
  if (required(c.lastUpdate.present(), "last_update") && !c.lastUpdate.value().isValid())
    problems.push_back({"last_update", std::string(validation::kNotNullable)});
  // The nullable columns accept every value; `type` and `update_interval` are left to SQLite.
  return problems;
}

// The fixed order means the same set of present fields gives the same column list, which lets
// insertStatement reuse its stored text. The names are views of string literals and outlive the
// call. There is no line for rowid, so a value set there is dropped.
std::vector<std::pair<std::string_view, SqlValue>> ProfileEntriesTable::columnValues(
    const ProfileEntriesCompanion& c) {
  std::vector<std::pair<std::string_view, SqlValue>> values;
  addIfPresent(values, "id", c.id);
  addIfPresent(values, "type", c.type);
  addIfPresent(values, "active", c.active);
  addIfPresent(values, "name", c.name);
  addIfPresent(values, "url", c.url);
  addIfPresent(values, "last_update", c.lastUpdate);
  addIfPresent(values, "update_interval", c.updateInterval);
  addIfPresent(values, "upload", c.upload);
  addIfPresent(values, "download", c.download);
  addIfPresent(values, "total", c.total);
  addIfPresent(values, "expire", c.expire);
  addIfPresent(values, "refill_date", c.refillDate);
  addIfPresent(values, "web_page_url", c.webPageUrl);
  addIfPresent(values, "support_url", c.supportUrl);
  addIfPresent(values, "populated_headers", c.populatedHeaders);
  addIfPresent(values, "profile_override", c.profileOverride);
  addIfPresent(values, "user_override", c.userOverride);
  addIfPresent(values, "source_token", c.sourceToken);
  addIfPresent(values, "fallback_url", c.fallbackUrl);
  addIfPresent(values, "fallback_source_token", c.fallbackSourceToken);
  return values;
}

}  // namespace vesk::foundation
