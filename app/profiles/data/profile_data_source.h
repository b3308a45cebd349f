#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "database/app_database.h"
#include "providers/providers_fwd.h"
#include "records/enum_names.h"

namespace vesk::profiles {

VESK_ENUM(ProfilesSort, lastUpdate)
VESK_ENUM(SortMode, ascending, descending)

// The one place that reads and writes profile_entries. Each write is one transaction, so no other
// statement ever sees two active rows, or an active row deleted without its successor.
class ProfileDataSource {
 public:
  explicit ProfileDataSource(std::shared_ptr<foundation::AppDatabase> db) : db_(std::move(db)) {}

  // The active row or none, again after every write to the table.
  foundation::Stream<std::optional<foundation::ProfileEntry>> watchActiveProfileRow();
  // All rows: the active one first, then the usable ones, then by last update in `mode`.
  foundation::Stream<std::vector<foundation::ProfileEntry>> watchSortedRows(ProfilesSort sort,
                                                                            SortMode mode);
  foundation::Stream<std::int64_t> watchProfileCount();

  QCoro::Task<std::optional<foundation::ProfileEntry>> profileRowById(std::string id);
  // The remote row whose address is exactly `url` (bound, so no character of it is a pattern).
  QCoro::Task<std::optional<foundation::ProfileEntry>> profileRowByUrl(std::string url);
  // The row whose name is exactly `name` (letter case counts).
  QCoro::Task<std::optional<foundation::ProfileEntry>> profileRowByName(std::string name);

  // Inserts under a name no row has yet (digits 0 to 8 are appended while it clashes); an active
  // companion deactivates every other row first.
  QCoro::Task<void> insertProfileRow(foundation::ProfileEntriesCompanion companion);
  // Writes the present fields to the row `id`; a row that is gone is logged and skipped.
  QCoro::Task<void> updateProfileRow(std::string id, foundation::ProfileEntriesCompanion companion);
  // Deletes the row `id`; with `makeFirstActive` the first remaining row becomes active.
  QCoro::Task<void> deleteProfileRow(std::string id, bool makeFirstActive);
  // Deletes every row but `id` and makes `id` active, in one transaction: however many rows
  // there are, it costs one commit, and a reader sees the table before or after, never between.
  QCoro::Task<void> keepOnlyProfileRow(std::string id);

  // Traffic left ((download + upload) / total in integer arithmetic is null or below 1) and not
  // expired (expire at or before `now` is null or false): 1 or 0.
  static foundation::Expr usableExpression(const foundation::ProfileEntriesTable& table,
                                           const QDateTime& now);

 private:
  std::shared_ptr<foundation::AppDatabase> db_;
};

extern foundation::Provider<std::shared_ptr<ProfileDataSource>> profileDataSourceProvider;

}  // namespace vesk::profiles
