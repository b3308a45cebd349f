#pragma once

#include <chrono>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "database/connection.h"
#include "database/database_core.h"
#include "database/database_errors.h"
#include "database/expression.h"

namespace vesk::foundation {

// What a table object gives the typed operations: its name, how a result row becomes a row
// record, and how a companion is checked and turned into column values.
template <class T>
concept DatabaseTable = requires(const SqlRow& row, const typename T::Companion& companion) {
  typename T::Row;
  { T::kTableName } -> std::convertible_to<std::string_view>;
  { T::mapRow(row, std::string_view{}) } -> std::same_as<typename T::Row>;
  { T::validate(companion, true) } -> std::same_as<std::vector<ValidationProblem>>;
  {
    T::columnValues(companion)
    } -> std::same_as<std::vector<std::pair<std::string_view, SqlValue>>>;
};

namespace detail {

template <class T>
struct JobSlot {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
};

// How long a statement of an open transaction is awaited in place before its issuer goes back
// to the event loop: longer than a statement that touches a few rows takes.
inline constexpr std::chrono::microseconds kInPlaceWait{500};

// Suspends a coroutine while one job runs on the worker; it resumes on the UI thread. A
// statement of an open transaction is awaited in place (see Handoff) and mostly does not
// suspend at all.
template <class T>
class JobAwaiter {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

  JobAwaiter(std::shared_ptr<DatabaseCore> core, std::uint64_t tag, DatabaseCore::JobKind kind,
             std::uint64_t transaction, std::function<T(Connection&)> work)
      : core_(std::move(core)),
        tag_(tag),
        kind_(kind),
        transaction_(transaction),
        work_(std::move(work)) {}
  JobAwaiter(const JobAwaiter&) = delete;
  JobAwaiter& operator=(const JobAwaiter&) = delete;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> handle) {
    if (tag_ != 0 && kind_ == DatabaseCore::JobKind::statement) {
      // The worker runs the work through this awaiter, which lives until the statement has run:
      // its coroutine waits here, or stays suspended until the statement resumes it.
      core_->submitInPlace(
          tag_, [this](Connection& connection) { value_.emplace(call(work_, connection)); },
          handoff_);
      if (handoff_.waitFor(kInPlaceWait)) return false;
      return handoff_.park(handle);
    }
    auto slot = std::make_shared<JobSlot<T>>();
    slot_ = slot;
    DatabaseCore::Work work;
    if (work_)
      work = [slot, work = std::move(work_)](Connection& connection) {
        slot->value.emplace(call(work, connection));
      };
    core_->submit(tag_, kind_, transaction_, std::move(work),
                  [slot, handle](std::exception_ptr error) {
                    slot->error = error;
                    handle.resume();
                  });
    return true;
  }
  T await_resume() {
    const std::exception_ptr& error = slot_ ? slot_->error : handoff_.error();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(slot_ ? *slot_->value : *value_);
  }

 private:
  static Stored call(const std::function<T(Connection&)>& work, Connection& connection) {
    if constexpr (std::is_void_v<T>) {
      work(connection);
      return true;
    } else {
      return work(connection);
    }
  }

  std::shared_ptr<DatabaseCore> core_;
  std::uint64_t tag_;
  DatabaseCore::JobKind kind_;
  std::uint64_t transaction_;
  std::function<T(Connection&)> work_;
  // Awaited through the event loop.
  std::shared_ptr<JobSlot<T>> slot_;
  // Awaited in place.
  Handoff handoff_;
  std::optional<Stored> value_;
};

// One listener's watched query: runs at once, then again after each committed write to its
// tables. A write while it runs makes it run once more afterwards.
template <class R>
class WatchedQuery : public std::enable_shared_from_this<WatchedQuery<R>> {
 public:
  WatchedQuery(std::weak_ptr<DatabaseCore> core, std::function<R(Connection&)> query,
               StreamHandlers<R> out)
      : core_(std::move(core)), query_(std::move(query)), out_(std::move(out)) {}

  void start(const TableSet& tables) {
    auto core = core_.lock();
    if (!core) return;
    std::weak_ptr<WatchedQuery> weak = this->shared_from_this();
    watcher_ = core->addWatcher(tables, [weak] {
      if (auto self = weak.lock()) self->changed();
    });
    run();
  }
  void cancel() {
    cancelled_ = true;
    if (auto core = core_.lock()) core->removeWatcher(watcher_);
  }

 private:
  void changed() {
    if (running_)
      again_ = true;
    else
      run();
  }
  void run() {
    auto core = core_.lock();
    if (!core || cancelled_) return;
    running_ = true;
    auto slot = std::make_shared<JobSlot<R>>();
    core->submit(
        0, DatabaseCore::JobKind::statement, 0,
        [slot, query = query_](Connection& connection) { slot->value.emplace(query(connection)); },
        [self = this->shared_from_this(), slot](std::exception_ptr error) {
          self->finished(*slot, error);
        });
  }
  void finished(JobSlot<R>& slot, std::exception_ptr error) {
    running_ = false;
    if (cancelled_) return;
    if (error) {
      if (out_.onError) out_.onError(error);
    } else if (out_.onData) {
      out_.onData(*slot.value);
    }
    if (again_ && !cancelled_) {
      again_ = false;
      run();
    }
  }

  std::weak_ptr<DatabaseCore> core_;
  std::function<R(Connection&)> query_;
  StreamHandlers<R> out_;
  std::uint64_t watcher_ = 0;
  bool running_ = false;
  bool again_ = false;
  bool cancelled_ = false;
};

template <class R>
std::vector<R> mapRows(const std::vector<SqlRow>& rows, R (*map)(const SqlRow&, std::string_view)) {
  std::vector<R> mapped;
  mapped.reserve(rows.size());
  for (const auto& row : rows) mapped.push_back(map(row, {}));
  return mapped;
}

std::string rowCountMismatch(bool allowNone, std::size_t found);

}  // namespace detail

// Issues statements: the database itself, or the open transaction handed to a transaction's
// action. Everything here is called on the UI thread; statements run on the database worker and
// their results come back to the UI thread.
//
// Inside a transaction's action, use the executor the action is given: a statement issued on the
// database itself waits until the transaction has ended.
class DatabaseExecutor {
 public:
  DatabaseExecutor(const DatabaseExecutor&) = delete;
  DatabaseExecutor& operator=(const DatabaseExecutor&) = delete;
  virtual ~DatabaseExecutor() = default;

  // ---- reads, once --------------------------------------------------------------------------

  template <DatabaseTable T>
  QCoro::Task<std::vector<typename T::Row>> select(const T&, SelectQuery query = {}) {
    co_return co_await run<std::vector<typename T::Row>>(
        [statement = selectStatement(T::kTableName, query)](Connection& connection) {
          return detail::mapRows(connection.query(statement.sql, statement.params), &T::mapRow);
        });
  }

  // The one row that matches; fails when there is none or more than one.
  template <DatabaseTable T>
  QCoro::Task<typename T::Row> selectSingle(const T& table, SelectQuery query = {}) {
    auto rows = co_await select(table, std::move(query));
    if (rows.size() != 1) throw std::runtime_error(detail::rowCountMismatch(false, rows.size()));
    co_return std::move(rows.front());
  }

  // The one row that matches or none; fails when more than one matches.
  template <DatabaseTable T>
  QCoro::Task<std::optional<typename T::Row>> selectSingleOrNull(const T& table,
                                                                 SelectQuery query = {}) {
    auto rows = co_await select(table, std::move(query));
    if (rows.size() > 1) throw std::runtime_error(detail::rowCountMismatch(true, rows.size()));
    if (rows.empty()) co_return std::nullopt;
    co_return std::move(rows.front());
  }

  template <DatabaseTable T>
  QCoro::Task<std::int64_t> count(const T&, std::optional<Expr> where = {}) {
    co_return co_await run<std::int64_t>(
        [statement = countStatement(T::kTableName, where)](Connection& c) {
          return c.query(statement.sql, statement.params).at(0).readInt("count");
        });
  }

  // ---- reads, watched -----------------------------------------------------------------------

  template <DatabaseTable T>
  Stream<std::vector<typename T::Row>> watch(const T&, SelectQuery query = {}) {
    auto statement = selectStatement(T::kTableName, query);
    return watchWith<std::vector<typename T::Row>>(
        TableSet{std::string(T::kTableName)},
        [statement = std::move(statement)](Connection& connection) {
          return detail::mapRows(connection.query(statement.sql, statement.params), &T::mapRow);
        });
  }

  template <DatabaseTable T>
  Stream<std::optional<typename T::Row>> watchSingleOrNull(const T&, SelectQuery query = {}) {
    using Row = typename T::Row;
    auto statement = selectStatement(T::kTableName, query);
    return watchWith<std::optional<Row>>(
        TableSet{std::string(T::kTableName)},
        [statement = std::move(statement)](Connection& connection) -> std::optional<Row> {
          auto rows =
              detail::mapRows(connection.query(statement.sql, statement.params), &T::mapRow);
          if (rows.size() > 1)
            throw std::runtime_error(detail::rowCountMismatch(true, rows.size()));
          if (rows.empty()) return std::nullopt;
          return std::move(rows.front());
        });
  }

  template <DatabaseTable T>
  Stream<std::int64_t> watchCount(const T&, std::optional<Expr> where = {}) {
    auto statement = countStatement(T::kTableName, where);
    return watchWith<std::int64_t>(
        TableSet{std::string(T::kTableName)}, [statement = std::move(statement)](Connection& c) {
          return c.query(statement.sql, statement.params).at(0).readInt("count");
        });
  }

  // ---- writes -------------------------------------------------------------------------------

  // Inserts the present fields of `companion`; the new row's rowid.
  template <DatabaseTable T>
  QCoro::Task<std::int64_t> insert(const T&, typename T::Companion companion) {
    checkCompanion<T>(companion, true);
    co_return co_await run<std::int64_t>(
        [statement = insertStatement(T::kTableName, T::columnValues(companion))](Connection& c) {
          c.execute(statement.sql, statement.params);
          c.markWritten(T::kTableName);
          return c.lastInsertRowid();
        });
  }

  // Writes the present fields of `companion` to the rows that match; how many rows changed.
  template <DatabaseTable T>
  QCoro::Task<std::int64_t> update(const T&, typename T::Companion companion,
                                   std::optional<Expr> where = {}) {
    checkCompanion<T>(companion, false);
    const auto values = T::columnValues(companion);
    if (values.empty()) co_return 0;  // nothing to write
    co_return co_await run<std::int64_t>(
        [statement = updateStatement(T::kTableName, values, where)](Connection& c) {
          const auto changed = c.execute(statement.sql, statement.params);
          c.markWritten(T::kTableName);
          return changed;
        });
  }

  // Deletes the rows that match (all rows without a condition); how many were deleted.
  template <DatabaseTable T>
  QCoro::Task<std::int64_t> deleteWhere(const T&, std::optional<Expr> where = {}) {
    co_return co_await run<std::int64_t>(
        [statement = deleteStatement(T::kTableName, where)](Connection& c) {
          const auto changed = c.execute(statement.sql, statement.params);
          c.markWritten(T::kTableName);
          return changed;
        });
  }

  // ---- custom statements --------------------------------------------------------------------

  QCoro::Task<void> customStatement(std::string sql, std::vector<SqlValue> params = {});
  QCoro::Task<std::vector<SqlRow>> customSelect(std::string sql, std::vector<SqlValue> params = {});

  // ---- transactions -------------------------------------------------------------------------

  // Runs `action` (a coroutine taking DatabaseExecutor&) inside one SQLite transaction: it commits
  // when the action completes and rolls back when it throws, rethrowing the error. Begun inside
  // another transaction it is a savepoint of it. Writes are reported to watched queries only
  // once the outermost transaction has committed.
  template <class Fn>
  requires std::invocable<Fn&, DatabaseExecutor&>
  auto transaction(Fn action) -> std::invoke_result_t<Fn&, DatabaseExecutor&> {
    using R = typename std::invoke_result_t<Fn&, DatabaseExecutor&>::value_type;
    return runTransaction<R, Fn>(core_, tag_, std::move(action));
  }

 protected:
  DatabaseExecutor(std::shared_ptr<detail::DatabaseCore> core, std::uint64_t tag)
      : core_(std::move(core)), tag_(tag) {}

  std::shared_ptr<detail::DatabaseCore> core_;

 private:
  template <DatabaseTable T>
  static void checkCompanion(const typename T::Companion& companion, bool inserting) {
    auto problems = T::validate(companion, inserting);
    if (!problems.empty()) throw InvalidDataError(std::string(T::kTableName), std::move(problems));
  }

  template <class R>
  detail::JobAwaiter<R> run(std::function<R(Connection&)> work) {
    return detail::JobAwaiter<R>(core_, tag_, detail::DatabaseCore::JobKind::statement, 0,
                                 std::move(work));
  }

  template <class R>
  Stream<R> watchWith(TableSet tables, std::function<R(Connection&)> query) {
    std::weak_ptr<detail::DatabaseCore> weak = core_;
    return Stream<R>([weak, tables = std::move(tables),
                      query = std::move(query)](StreamHandlers<R> out) -> Subscription {
      if (weak.expired()) {
        if (out.onError)
          out.onError(std::make_exception_ptr(DatabaseStateError("the database is closed")));
        return {};
      }
      auto watched = std::make_shared<detail::WatchedQuery<R>>(weak, query, std::move(out));
      watched->start(tables);
      return Subscription([watched] { watched->cancel(); });
    });
  }

  static detail::JobAwaiter<void> control(std::shared_ptr<detail::DatabaseCore> core,
                                          std::uint64_t tag, detail::DatabaseCore::JobKind kind,
                                          std::uint64_t transaction) {
    return detail::JobAwaiter<void>(std::move(core), tag, kind, transaction, {});
  }
  static QCoro::Task<void> rollbackQuietly(std::shared_ptr<detail::DatabaseCore> core,
                                           std::uint64_t transaction);

  template <class R, class Fn>
  static QCoro::Task<R> runTransaction(std::shared_ptr<detail::DatabaseCore> core,
                                       std::uint64_t outer, Fn action) {
    using Kind = detail::DatabaseCore::JobKind;
    const std::uint64_t id = core->newTransactionId();
    co_await control(core, outer, Kind::begin, id);
    DatabaseExecutor inner(core, id);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    try {
      if constexpr (std::is_void_v<R>) {
        co_await action(inner);
        result.emplace(true);
      } else {
        result.emplace(co_await action(inner));
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      co_await rollbackQuietly(core, id);
      std::rethrow_exception(failure);
    }
    co_await control(core, id, Kind::commit, id);
    if constexpr (!std::is_void_v<R>) co_return std::move(*result);
  }

  std::uint64_t tag_;
};

}  // namespace vesk::foundation
