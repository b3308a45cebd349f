/*
 * Sends raw SQL and rollbacks to the database worker as jobs that the calling coroutine awaits,
 * and words the error for a wrong row count.
 */
#include "database/database_executor.h"

namespace vesk::foundation {

namespace detail {
std::string rowCountMismatch(bool allowNone, std::size_t found) {
  return std::string("Expected exactly one result") + (allowNone ? " or none" : "") +
         ", but found " + std::to_string(found);
}
}  // namespace detail

// Marks no table as written itself, so watched queries learn of its writes only through the update
// hook.
QCoro::Task<void> DatabaseExecutor::customStatement(std::string sql, std::vector<SqlValue> params) {
  co_await run<void>([sql = std::move(sql), params = std::move(params)](Connection& connection) {
    connection.execute(sql, params);
  });
}

QCoro::Task<std::vector<SqlRow>> DatabaseExecutor::customSelect(std::string sql,
                                                                std::vector<SqlValue> params) {
  co_return co_await run<std::vector<SqlRow>>(
      [sql = std::move(sql), params = std::move(params)](Connection& connection) {
        return connection.query(sql, params);
      });
}

QCoro::Task<void> DatabaseExecutor::rollbackQuietly(std::shared_ptr<detail::DatabaseCore> core,
                                                    std::uint64_t transaction) {
  try {
    // Tagged with the transaction's own id: while it is the innermost open level, a job tagged 0
    // or with an outer id would stay queued.
    co_await control(std::move(core), transaction, detail::DatabaseCore::JobKind::rollback,
                     transaction);
  } catch (...) {
    // The action's own error is what the caller needs to see.
  }
}

}  // namespace vesk::foundation
