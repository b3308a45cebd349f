#include "database/database_core.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include "database/database_errors.h"
#include "files/private_files.h"

namespace vesk::foundation::detail {
namespace {

std::string savepointName(std::uint64_t id) { return "\"s" + std::to_string(id) + "\""; }

bool intersects(const TableSet& a, const TableSet& b) {
  return std::ranges::any_of(a, [&](const std::string& table) { return b.contains(table); });
}

// SQLite keeps one directory for temporary files per process; it is set at the first open.
void useTemporaryDirectory(const DatabaseLocation& location) {
  static std::mutex mutex;
  static bool done = false;
  std::lock_guard lock(mutex);
  if (done) return;
  const QString directory = location.temporaryDirectory ? location.temporaryDirectory() : QString();
  if (directory.isEmpty()) throw DatabaseOpenError("Unable to get temporary directory");
  sqlite3_temp_directory = sqlite3_mprintf("%s", directory.toUtf8().constData());
  done = true;
}

void resumeOnUiThread(std::coroutine_handle<> handle) {
  auto* application = QCoreApplication::instance();
  if (!application) return;  // the process is ending; nobody is left to resume
  QMetaObject::invokeMethod(
      application, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// How long the worker watches for the next statement of a transaction before it sleeps.
constexpr auto kAwakeForNext = std::chrono::microseconds(200);
// Spinning past this gives the core to others now and then.
constexpr auto kSpinAlone = std::chrono::microseconds(50);

// Waits awake until `done` holds or `limit` has passed; whether it holds. A statement and the
// hand-over of the next one take microseconds, less than putting a thread to sleep and waking it.
template <class Done>
bool spinUntil(Done done, std::chrono::microseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (unsigned spins = 1;; ++spins) {
    if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (spins % 256 != 0) continue;
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= limit) return done();
    if (waited >= kSpinAlone) std::this_thread::yield();
  }
}

}  // namespace

void Handoff::finish(std::exception_ptr error) {
  error_ = std::move(error);
  if (state_.exchange(finished, std::memory_order_acq_rel) == parked) resumeOnUiThread(handle_);
}

bool Handoff::waitFor(std::chrono::microseconds limit) const {
  return spinUntil([this] { return state_.load(std::memory_order_acquire) == finished; }, limit);
}

bool Handoff::park(std::coroutine_handle<> handle) {
  handle_ = handle;
  int expected = pending;
  return state_.compare_exchange_strong(expected, parked, std::memory_order_acq_rel);
}

DatabaseCore::DatabaseCore(Setup setup) : setup_(std::move(setup)) {}

DatabaseCore::~DatabaseCore() { shutdown(); }

void DatabaseCore::submit(std::uint64_t tag, JobKind kind, std::uint64_t transaction, Work work,
                          Completion done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(Job{++submitted_, tag, kind, transaction, std::move(work), std::move(done)});
      submittedCount_.store(submitted_, std::memory_order_release);
      // The worker costs nothing until the first statement.
      if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
      wake_.notify_one();
      return;
    }
  }
  post(std::move(done), std::make_exception_ptr(DatabaseStateError("the database is closed")), {});
}

void DatabaseCore::submitInPlace(std::uint64_t tag, Work work, Handoff& handoff) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(
          Job{++submitted_, tag, JobKind::statement, 0, std::move(work), {}, &handoff});
      submittedCount_.store(submitted_, std::memory_order_release);
      wake_.notify_one();
      return;
    }
  }
  handoff.finish(std::make_exception_ptr(DatabaseStateError("the database is closed")));
}

void DatabaseCore::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::uint64_t DatabaseCore::addWatcher(TableSet tables, std::function<void()> onChange) {
  watchers_->entries.emplace(++watchers_->last, std::pair{std::move(tables), std::move(onChange)});
  return watchers_->last;
}

void DatabaseCore::removeWatcher(std::uint64_t id) { watchers_->entries.erase(id); }

// ---- worker ---------------------------------------------------------------------------------

bool DatabaseCore::isStale(std::uint64_t tag) const {
  return tag != 0 && std::ranges::none_of(open_, [&](const auto& t) { return t.id == tag; });
}

std::deque<DatabaseCore::Job>::iterator DatabaseCore::findRunnable() {
  const std::uint64_t current = open_.empty() ? 0 : open_.back().id;
  return std::ranges::find_if(
      queue_, [&](const Job& job) { return job.tag == current || isStale(job.tag); });
}

void DatabaseCore::awaitNextSubmission(std::uint64_t seen) {
  spinUntil([&] { return submittedCount_.load(std::memory_order_acquire) != seen; }, kAwakeForNext);
}

void DatabaseCore::workerLoop() {
  // Submissions seen when the queue was last looked at.
  std::uint64_t examined = 0;
  while (true) {
    if (!open_.empty()) awaitNextSubmission(examined);
    Job job;
    {
      std::unique_lock lock(mutex_);
      auto next = queue_.end();
      wake_.wait(lock, [&] {
        next = findRunnable();
        return next != queue_.end() || stopping_;
      });
      examined = submitted_;
      if (next == queue_.end()) break;
      job = std::move(*next);
      queue_.erase(next);
    }
    run(job);
  }
  finish();
  // What still waits can never run now (its transaction will not go on): tell its callers.
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(queue_);
  }
  for (auto& job : left) {
    auto closed = std::make_exception_ptr(DatabaseStateError("the database is closed"));
    if (job.handoff)
      job.handoff->finish(closed);
    else
      post(std::move(job.done), closed, {});
  }
}

void DatabaseCore::run(Job& job) {
  std::exception_ptr error;
  TableSet written;
  try {
    if (isStale(job.tag)) throw DatabaseStateError("the statement's transaction has already ended");
    ensureOpen(job.sequence);
    written = runKind(job);
  } catch (...) {
    // Carried to the statement's issuer on the UI thread, which rethrows it.
    error = std::current_exception();
  }
  if (job.handoff)
    job.handoff->finish(error);
  else
    post(std::move(job.done), error, std::move(written));
}

TableSet DatabaseCore::runKind(Job& job) {
  switch (job.kind) {
    case JobKind::statement: {
      connection_->takeWrittenTables();
      try {
        job.work(*connection_);
      } catch (...) {
        connection_->takeWrittenTables();
        throw;
      }
      TableSet written = connection_->takeWrittenTables();
      if (open_.empty()) return written;
      open_.back().written.merge(written);
      return {};
    }
    case JobKind::begin:
      connection_->execute(open_.empty() ? "BEGIN" : "SAVEPOINT " + savepointName(job.transaction));
      open_.push_back(OpenTransaction{job.transaction, {}});
      return {};
    case JobKind::commit:
      return commit(job.transaction);
    case JobKind::rollback:
      rollback(job.transaction);
      return {};
  }
  return {};
}

TableSet DatabaseCore::commit(std::uint64_t id) {
  TableSet written = std::move(open_.back().written);
  if (open_.size() == 1) {
    try {
      connection_->execute("COMMIT");
    } catch (...) {
      rollback(id);
      throw;
    }
    open_.pop_back();
    return written;  // reported only now that it is committed
  }
  try {
    connection_->execute("RELEASE " + savepointName(id));
  } catch (...) {
    rollback(id);
    throw;
  }
  open_.pop_back();
  open_.back().written.merge(written);
  return {};
}

void DatabaseCore::rollback(std::uint64_t id) {
  const bool outermost = open_.size() == 1;
  open_.pop_back();  // whatever happens below, this level is over and reports nothing
  if (outermost) {
    // Some errors make SQLite roll the transaction back itself.
    if (connection_->inTransaction()) connection_->execute("ROLLBACK");
    return;
  }
  connection_->execute("ROLLBACK TO " + savepointName(id));
  connection_->execute("RELEASE " + savepointName(id));
}

void DatabaseCore::ensureOpen(std::uint64_t sequence) {
  // A schema that could not be created or migrated stays failed for the rest of the process.
  if (schemaFailure_) std::rethrow_exception(schemaFailure_);
  if (connection_) return;
  if (openFailure_ && sequence <= openFailureCovers_) std::rethrow_exception(openFailure_);
  try {
    open();
  } catch (...) {
    if (schemaFailure_) throw;
    openFailure_ = std::current_exception();
    std::lock_guard lock(mutex_);
    openFailureCovers_ = submitted_;
    throw;
  }
}

void DatabaseCore::open() {
  useTemporaryDirectory(setup_.location);
  const QString support =
      setup_.location.supportDirectory ? setup_.location.supportDirectory() : QString();
  if (support.isEmpty()) throw DatabaseOpenError("Unable to get application support directory");
  const std::string file =
      QDir(support).filePath(QString::fromStdString(setup_.fileName)).toStdString();

  // SQLite makes a missing file with the process's default permissions, and its journal and
  // WAL files with the database's: made here first, all of them are the user's only.
  static_cast<void>(createPrivateFile(QString::fromStdString(file)));

  std::unique_ptr<Connection> connection;
  int version = 0;
  try {
    connection = std::make_unique<Connection>(
        std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE),
        setup_.observer);
    // The first read of the file: a damaged one fails here.
    version =
        static_cast<int>(connection->query("PRAGMA user_version;").at(0).readInt("user_version"));
  } catch (const std::exception& error) {
    throw DatabaseOpenError("Unable to open database [" + file + "]: " + error.what());
  }
  try {
    if (setup_.migrate) setup_.migrate(*connection, version);
  } catch (...) {
    schemaFailure_ = std::current_exception();
    throw;
  }
  connection->takeWrittenTables();
  connection->watchWrites();
  connection_ = std::move(connection);
}

void DatabaseCore::finish() {
  if (!connection_) return;
  try {
    if (connection_->inTransaction()) connection_->execute("ROLLBACK");
  } catch (...) {
    // Closing the connection rolls back as well.
  }
  open_.clear();
  connection_.reset();
}

// ---- both sides -----------------------------------------------------------------------------

void DatabaseCore::post(Completion done, std::exception_ptr error, TableSet written) {
  auto* application = QCoreApplication::instance();
  if (!application) return;  // the process is ending; nobody is left to resume
  QMetaObject::invokeMethod(
      application,
      [watchers = std::weak_ptr<Watchers>(watchers_), done = std::move(done), error,
       written = std::move(written)] {
        if (auto live = watchers.lock()) live->notify(written);
        if (done) done(error);
      },
      Qt::QueuedConnection);
}

void DatabaseCore::Watchers::notify(const TableSet& written) {
  if (written.empty()) return;
  std::vector<std::uint64_t> due;
  for (const auto& [id, entry] : entries)
    if (intersects(entry.first, written)) due.push_back(id);
  for (auto id : due) {
    auto found = entries.find(id);
    if (found == entries.end()) continue;  // removed by an earlier one
    auto onChange = found->second.second;
    onChange();
  }
}

}  // namespace vesk::foundation::detail
