/*
 * Runs the statements on the profile rows: streams to watch, single lookups, and writes that move
 * the active flag along with the rows. Each write opens a transaction and works inside it through
 * the executor `tx`, so its checks and its changes belong together. Inserting or updating a row as
 * active first clears the flag everywhere. A lookup that matches nothing gives an empty optional,
 * and a database error passes on to the awaiting caller.
 */
#include "profiles/data/profile_data_source.h"

#include <QRandomGenerator>

#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

using foundation::DatabaseExecutor;
using foundation::Expr;
using foundation::OrderingMode;
using foundation::OrderingTerm;
using foundation::ProfileEntriesCompanion;
using foundation::ProfileEntriesTable;
using foundation::ProfileEntry;
using foundation::SelectQuery;

// No filter is given, so the row about to be written loses its flag too; the caller must set it
// again in the same transaction.
QCoro::Task<void> deactivateAll(DatabaseExecutor& tx, const ProfileEntriesTable& table) {
  co_await tx.update(table, ProfileEntriesCompanion{.active = false});
}

// Takes the executor as a parameter so that insertProfileRow can ask within its transaction, while
// profileRowByName asks the database itself.
QCoro::Task<std::optional<ProfileEntry>> rowNamed(DatabaseExecutor& executor,
                                                  const ProfileEntriesTable& table,
                                                  std::string name) {
  auto rows =
      co_await executor.select(table, SelectQuery{.where = table.name.equals(name), .limit = 1});
  if (rows.empty()) co_return std::nullopt;
  std::optional<ProfileEntry> row(std::move(rows.front()));
  co_return row;
}

// An absent flag and a flag set to false both count as not activating, so such a write leaves the
// other rows' flags alone.
bool activates(const ProfileEntriesCompanion& companion) {
  return companion.active.present() && companion.active.value();
}

}  // namespace

// With download 700, upload 299 and total 1000 the integer quotient is 0 and traffic is left; one
// more unit makes it 1 and the row counts as used up. A null quotient, as from a null total,
// counts as unlimited.
Expr ProfileDataSource::usableExpression(const ProfileEntriesTable& table, const QDateTime& now) {
  const Expr used = (Expr(table.download) + Expr(table.upload)) / Expr(table.total);
  const Expr trafficLeft =
      foundation::isNull(used) || foundation::compare(used, "<", Expr::bound(std::int64_t{1}));
  // A row without an expiry makes this comparison null rather than false, and negating null stays
  // null; hence the separate null test on the next line.
  const Expr expired = table.expire.lessOrEqual(now);
  const Expr notExpired = foundation::isNull(expired) || !expired;
  return trafficLeft && notExpired;
}

foundation::Stream<std::optional<ProfileEntry>> ProfileDataSource::watchActiveProfileRow() {
  const auto& table = db_->profileEntries;
  return db_->watchSingleOrNull(table, SelectQuery{.where = table.active.equals(true), .limit = 1});
}

foundation::Stream<std::vector<ProfileEntry>> ProfileDataSource::watchSortedRows(ProfilesSort,
                                                                                 SortMode mode) {
  const auto& table = db_->profileEntries;
  // Date-times sort by instant: stored texts with different offsets do not sort as texts.
  const Expr lastUpdate{"julianday(" + Expr(table.lastUpdate).sql + ")", {}};
  // Usability yields 1 or 0, so descending order puts usable rows first. The update time only
  // decides between rows equal in both earlier terms: an expired row updated today still follows a
  // usable one updated last month. The current time is read once, when the query is built.
  return db_->watch(
      table,
      SelectQuery{
          .orderBy = {table.active.desc(),
                      OrderingTerm{usableExpression(table, QDateTime::currentDateTime()),
                                   OrderingMode::desc},
                      OrderingTerm{lastUpdate, mode == SortMode::ascending ? OrderingMode::asc
                                                                           : OrderingMode::desc}}});
}

foundation::Stream<std::int64_t> ProfileDataSource::watchProfileCount() {
  return db_->watchCount(db_->profileEntries);
}

QCoro::Task<std::optional<ProfileEntry>> ProfileDataSource::profileRowById(std::string id) {
  const auto& table = db_->profileEntries;
  std::optional<ProfileEntry> row =
      co_await db_->selectSingleOrNull(table, SelectQuery{.where = table.id.equals(id)});
  co_return row;
}

// The limit makes this accept several rows with the same address: one of them is returned.
QCoro::Task<std::optional<ProfileEntry>> ProfileDataSource::profileRowByUrl(std::string url) {
  const auto& table = db_->profileEntries;
  auto rows = co_await db_->select(table, SelectQuery{.where = table.url.equals(url), .limit = 1});
  if (rows.empty()) co_return std::nullopt;
  std::optional<ProfileEntry> row(std::move(rows.front()));
  co_return row;
}

QCoro::Task<std::optional<ProfileEntry>> ProfileDataSource::profileRowByName(std::string name) {
  std::optional<ProfileEntry> row = co_await rowNamed(*db_, db_->profileEntries, std::move(name));
  co_return row;
}

// The companion must carry a name, since its value is read without a presence test. The lambda
// captures a copy of the shared pointer instead of `this`, so it holds the database itself.
QCoro::Task<void> ProfileDataSource::insertProfileRow(ProfileEntriesCompanion companion) {
  auto db = db_;
  co_await db->transaction(
      [db, companion = std::move(companion)](DatabaseExecutor& tx) -> QCoro::Task<void> {
        const auto& table = db->profileEntries;
        if (activates(companion)) co_await deactivateAll(tx, table);
        std::string name = companion.name.value();
        // The first pass tries the name as given. If "Home" is taken it may become "Home3", and if
        // that is taken too, "Home37": digits pile up until no row matches.
        while (true) {
          const auto clash = co_await rowNamed(tx, table, name);
          if (!clash) break;
          name += static_cast<char>('0' + QRandomGenerator::global()->bounded(9));
        }
        auto row = companion;
        row.name = name;
        co_await tx.insert(table, std::move(row));
      });
}

QCoro::Task<void> ProfileDataSource::updateProfileRow(std::string id,
                                                      ProfileEntriesCompanion companion) {
  auto db = db_;
  co_await db->transaction([db, id = std::move(id), companion = std::move(companion)](
                               DatabaseExecutor& tx) -> QCoro::Task<void> {
    const auto& table = db->profileEntries;
    const auto existing =
        co_await tx.selectSingleOrNull(table, SelectQuery{.where = table.id.equals(id)});
    // This check has to come before deactivateAll: otherwise activating a row that is gone would
    // leave the table with no active row.
    if (!existing) {
      foundation::loggerFor<ProfileDataSource>().info("profile with id : [" + id + "] deleted");
      co_return;
    }
    if (activates(companion)) co_await deactivateAll(tx, table);
    co_await tx.update(table, companion, table.id.equals(id));
  });
}

// Ask for `makeFirstActive` only when the row being deleted is the active one, because the flags
// of the remaining rows are not cleared here.
QCoro::Task<void> ProfileDataSource::deleteProfileRow(std::string id, bool makeFirstActive) {
  auto db = db_;
  co_await db->transaction([db, id = std::move(id),
                            makeFirstActive](DatabaseExecutor& tx) -> QCoro::Task<void> {
    const auto& table = db->profileEntries;
    co_await tx.deleteWhere(table, table.id.equals(id));
    if (!makeFirstActive) co_return;
    const auto remaining = co_await tx.select(table, SelectQuery{.where = table.id.notEquals(id)});
    if (remaining.empty()) co_return;
    co_await tx.update(table, ProfileEntriesCompanion{.active = true},
                       table.id.equals(remaining.front().id));
  });
}

QCoro::Task<void> ProfileDataSource::keepOnlyProfileRow(std::string id) {
  auto db = db_;
  co_await db->transaction([db, id = std::move(id)](DatabaseExecutor& tx) -> QCoro::Task<void> {
    const auto& table = db->profileEntries;
    // The id must belong to a stored row; with an unknown id this deletes everything and the
    // update below matches nothing.
    co_await tx.deleteWhere(table, table.id.notEquals(id));
    co_await tx.update(table, ProfileEntriesCompanion{.active = true}, table.id.equals(id));
  });
}

foundation::Provider<std::shared_ptr<ProfileDataSource>> profileDataSourceProvider(
    "profileDataSourceProvider", [](foundation::Ref& ref) {
      return std::make_shared<ProfileDataSource>(ref.watch(foundation::dbProvider));
    });

}  // namespace vesk::profiles
