/*
 * Describes the profile_entries table to typed database code. ProfileEntry is a whole row as read,
 * ProfileEntriesCompanion is a partial write, and ProfileEntriesTable links both to SQL: mapRow
 * turns a row into an entry, validate lists what is wrong with a companion, and columnValues turns
 * it into the pairs the statement builders take. columnValues checks nothing itself, so validate
 * has to run before it where the rules matter. The Column members hold no data; they only build
 * conditions and orderings.
 */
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

// The rebuild from schema version 1 stores the text "remote" in the type column, so the spelling
// of that name is tied to data already on disk.
VESK_ENUM(ProfileType, remote, local)

// One row of profile_entries. Its addresses and tokens print masked: they give access to the
// subscription, and text forms reach the logs.
struct ProfileEntry {
  std::string id;
  ProfileType type = ProfileType::remote;
  bool active = false;
  std::string name;
  std::optional<std::string> url;
  // Not optional, yet it can still hold an invalid date-time: validate refuses one in a write and
  // toJson prints it as null.
  DateTime lastUpdate;
  std::optional<Duration> updateInterval;
  // An empty counter is not the same as 0: JSON shows null for the first and 0 for the second. The
  // same goes for download and total.
  std::optional<std::int64_t> upload;
  std::optional<std::int64_t> download;
  std::optional<std::int64_t> total;
  // JSON gives null both for an empty value and for an invalid date-time, so the two cannot be
  // told apart there.
  std::optional<DateTime> expire;
  std::optional<DateTime> refillDate;
  std::optional<std::string> webPageUrl;
  std::optional<std::string> supportUrl;
  std::optional<std::string> populatedHeaders;
  // Databases upgraded from version 4 got this column by renaming test_url, so values once stored
  // under that name can turn up here.
  std::optional<std::string> profileOverride;
  std::optional<std::string> userOverride;
  std::optional<std::string> sourceToken;
  std::optional<std::string> fallbackUrl;
  std::optional<std::string> fallbackSourceToken;

  // Compares the members themselves, including those that print masked, so two entries with the
  // same text form can still be unequal.
  bool operator==(const ProfileEntry&) const = default;
  static constexpr std::string_view kRecordName = "ProfileEntry";
  // Ties each printed name to its member and, where needed, to a mask. The list is not derived
  // from the struct: a new member takes part in == at once but is missing here until added, and a
  // field that holds a token or a subscription address needs its TextMask stated.
  static constexpr auto kFields = std::tuple{
      field("id", &ProfileEntry::id),
      field("type", &ProfileEntry::type),
      field("active", &ProfileEntry::active),
      field("name", &ProfileEntry::name),
      field("url", &ProfileEntry::url, TextMask::address),
      field("lastUpdate", &ProfileEntry::lastUpdate),
      field("updateInterval", &ProfileEntry::updateInterval),
      field("upload", &ProfileEntry::upload),
      field("download", &ProfileEntry::download),
      field("total", &ProfileEntry::total),
      field("expire", &ProfileEntry::expire),
      field("refillDate", &ProfileEntry::refillDate),
      field("webPageUrl", &ProfileEntry::webPageUrl),
      field("supportUrl", &ProfileEntry::supportUrl),
      field("populatedHeaders", &ProfileEntry::populatedHeaders),
      field("profileOverride", &ProfileEntry::profileOverride),
      field("userOverride", &ProfileEntry::userOverride),
      field("sourceToken", &ProfileEntry::sourceToken, TextMask::secret),
      field("fallbackUrl", &ProfileEntry::fallbackUrl, TextMask::address),
      field("fallbackSourceToken", &ProfileEntry::fallbackSourceToken, TextMask::secret)};
};

// The JSON form: field names to values, date-times as milliseconds since the epoch, the type by
// name, the update interval in microseconds.
nlohmann::ordered_json toJson(const ProfileEntry& entry);

// A write to profile_entries: only present fields are written. `rowid` is never written.
struct ProfileEntriesCompanion {
  // A required field has two states, absent or present. With only `name` present, columnValues
  // gives one pair and updateStatement writes SET "name" = ? and leaves the other columns alone.
  Value<std::string> id;
  Value<ProfileType> type;
  Value<bool> active;
  Value<std::string> name;
  // A nullable field has three states: absent leaves the column alone, present with an empty
  // optional clears it, and present with a value sets it.
  Value<std::optional<std::string>> url;
  Value<DateTime> lastUpdate;
  Value<std::optional<Duration>> updateInterval;
  Value<std::optional<std::int64_t>> upload;
  Value<std::optional<std::int64_t>> download;
  Value<std::optional<std::int64_t>> total;
  Value<std::optional<DateTime>> expire;
  Value<std::optional<DateTime>> refillDate;
  Value<std::optional<std::string>> webPageUrl;
  Value<std::optional<std::string>> supportUrl;
  Value<std::optional<std::string>> populatedHeaders;
  Value<std::optional<std::string>> profileOverride;
  Value<std::optional<std::string>> userOverride;
  Value<std::optional<std::string>> sourceToken;
  Value<std::optional<std::string>> fallbackUrl;
  Value<std::optional<std::string>> fallbackSourceToken;
  // Exists only in the companion: it is compared and listed in kFields, but neither ProfileEntry
  // nor the table object has a counterpart.
  Value<std::int64_t> rowid;

  bool operator==(const ProfileEntriesCompanion&) const = default;
  static constexpr std::string_view kRecordName = "ProfileEntriesCompanion";
  // Repeats the masks of ProfileEntry, because a pending write carries the same addresses and
  // tokens. Keep both lists in step.
  static constexpr auto kFields = std::tuple{
      field("id", &ProfileEntriesCompanion::id),
      field("type", &ProfileEntriesCompanion::type),
      field("active", &ProfileEntriesCompanion::active),
      field("name", &ProfileEntriesCompanion::name),
      field("url", &ProfileEntriesCompanion::url, TextMask::address),
      field("lastUpdate", &ProfileEntriesCompanion::lastUpdate),
      field("updateInterval", &ProfileEntriesCompanion::updateInterval),
      field("upload", &ProfileEntriesCompanion::upload),
      field("download", &ProfileEntriesCompanion::download),
      field("total", &ProfileEntriesCompanion::total),
      field("expire", &ProfileEntriesCompanion::expire),
      field("refillDate", &ProfileEntriesCompanion::refillDate),
      field("webPageUrl", &ProfileEntriesCompanion::webPageUrl),
      field("supportUrl", &ProfileEntriesCompanion::supportUrl),
      field("populatedHeaders", &ProfileEntriesCompanion::populatedHeaders),
      field("profileOverride", &ProfileEntriesCompanion::profileOverride),
      field("userOverride", &ProfileEntriesCompanion::userOverride),
      field("sourceToken", &ProfileEntriesCompanion::sourceToken, TextMask::secret),
      field("fallbackUrl", &ProfileEntriesCompanion::fallbackUrl, TextMask::address),
      field("fallbackSourceToken", &ProfileEntriesCompanion::fallbackSourceToken, TextMask::secret),
      field("rowid", &ProfileEntriesCompanion::rowid)};
};

// The table object of profile_entries: its columns for conditions and orders, the row mapping and
// the rules a write must meet.
class ProfileEntriesTable {
 public:
  using Row = ProfileEntry;
  using Companion = ProfileEntriesCompanion;
  // Column keeps views, not copies, so the name has to live in static storage as it does here. The
  // schema definitions spell the same name separately, and a rename must cover both.
  static constexpr std::string_view kTableName = "profile_entries";

  // A condition such as active.equals(true) becomes ("profile_entries"."active" = ?) with one
  // parameter.
  Column<std::string> id{kTableName, "id"};
  Column<ProfileType> type{kTableName, "type"};
  Column<bool> active{kTableName, "active"};
  Column<std::string> name{kTableName, "name"};
  // The type is the plain one although the row field is optional, so equals cannot be given a
  // null. Rows without a value are found with isNull(), as "= NULL" is never true in SQL.
  Column<std::string> url{kTableName, "url"};
  // Comparisons wrap both sides in julianday(), while asc() and desc() order by the stored text
  // itself.
  Column<DateTime> lastUpdate{kTableName, "last_update"};
  Column<Duration> updateInterval{kTableName, "update_interval"};
  Column<std::int64_t> upload{kTableName, "upload"};
  Column<std::int64_t> download{kTableName, "download"};
  Column<std::int64_t> total{kTableName, "total"};
  Column<DateTime> expire{kTableName, "expire"};
  Column<DateTime> refillDate{kTableName, "refill_date"};
  Column<std::string> webPageUrl{kTableName, "web_page_url"};
  Column<std::string> supportUrl{kTableName, "support_url"};
  Column<std::string> populatedHeaders{kTableName, "populated_headers"};
  Column<std::string> profileOverride{kTableName, "profile_override"};
  Column<std::string> userOverride{kTableName, "user_override"};
  Column<std::string> sourceToken{kTableName, "source_token"};
  Column<std::string> fallbackUrl{kTableName, "fallback_url"};
  Column<std::string> fallbackSourceToken{kTableName, "fallback_source_token"};

  // Must name the same column as the PRIMARY KEY constraint in profileEntriesDefinition.
  static std::vector<std::string_view> primaryKey() { return {"id"}; }

  // Columns by name, or by "<prefix>.<name>" when the query prefixes them.
  static ProfileEntry mapRow(const SqlRow& row, std::string_view prefix = {});
  // An empty result means no rule was broken. `inserting` decides whether a missing required field
  // is a problem. An insert without `type` passes here and is refused by the NOT NULL constraint
  // of the column.
  static std::vector<ValidationProblem> validate(const ProfileEntriesCompanion& companion,
                                                 bool inserting);
  // The present fields in column order, in their storage forms.
  static std::vector<std::pair<std::string_view, SqlValue>> columnValues(
      const ProfileEntriesCompanion& companion);

  // The columns get the same names in each object, so any two tables are interchangeable. Column
  // has no comparison of its own that a defaulted operator could use.
  bool operator==(const ProfileEntriesTable&) const { return true; }
};

}  // namespace vesk::foundation
