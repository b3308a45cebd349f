#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>

#include "database/connection.h"

namespace vesk::foundation {

// Where the database file lives. Both are asked on the worker when the database opens; an empty
// answer means the platform has no such directory.
struct DatabaseLocation {
  std::function<QString()> temporaryDirectory;
  std::function<QString()> supportDirectory;
};

namespace detail {

// A statement of an open transaction whose issuer waits for it in place, so the statements of a
// transaction follow each other on the worker without a trip through the event loop each. A
// statement that takes long is awaited through the event loop after all.
class Handoff {
 public:
  // Worker: the statement ran. Resumes a parked issuer from the event loop.
  void finish(std::exception_ptr error);
  // UI thread: waits up to `limit` for the statement; true once it has run.
  bool waitFor(std::chrono::microseconds limit) const;
  // UI thread: `handle` resumes from the event loop when the statement has run; false when it
  // already has, and nothing was parked.
  bool park(std::coroutine_handle<> handle);
  // UI thread, once it has run.
  const std::exception_ptr& error() const { return error_; }

 private:
  enum State : int { pending, finished, parked };
  std::atomic<int> state_{pending};
  std::exception_ptr error_;
  std::coroutine_handle<> handle_;
};

// The worker that owns the one SQLite connection, and the UI-thread side that hands statements
// to it and learns which tables they wrote.
//
// Statements run one at a time in the order they arrive. Each carries a tag: 0 for statements of
// the database itself, or the id of the transaction it was issued in. While a transaction is open
// only statements of its innermost level run; all others wait in the queue.
class DatabaseCore {
 public:
  using Work = std::function<void(Connection&)>;
  using Completion = std::function<void(std::exception_ptr)>;
  // Runs the schema set-up on a freshly opened connection, given the stored version.
  using Migrate = std::function<void(Connection&, int storedVersion)>;
  enum class JobKind { statement, begin, commit, rollback };

  struct Setup {
    DatabaseLocation location;
    std::string fileName;
    Migrate migrate;
    StatementObserver observer;
  };

  explicit DatabaseCore(Setup setup);
  DatabaseCore(const DatabaseCore&) = delete;
  DatabaseCore& operator=(const DatabaseCore&) = delete;
  ~DatabaseCore();

  // Queues a job; `done` runs on the UI thread (the application's thread) after the tables it
  // wrote were reported.
  void submit(std::uint64_t tag, JobKind kind, std::uint64_t transaction, Work work,
              Completion done);
  // Queues a statement of the open transaction `tag`, whose issuer waits for it through
  // `handoff` (which lives until it has run). Such a statement writes nothing to report: its
  // writes wait for the commit.
  void submitInPlace(std::uint64_t tag, Work work, Handoff& handoff);
  std::uint64_t newTransactionId() { return ++lastTransaction_; }
  // Finishes the statements that can still run, rolls back an open transaction and closes.
  void shutdown();

  // Watched queries: `onChange` runs on the UI thread after a committed write to one of `tables`.
  std::uint64_t addWatcher(TableSet tables, std::function<void()> onChange);
  void removeWatcher(std::uint64_t id);

 private:
  struct Job {
    std::uint64_t sequence = 0;
    std::uint64_t tag = 0;
    JobKind kind = JobKind::statement;
    std::uint64_t transaction = 0;
    Work work;
    Completion done;
    Handoff* handoff = nullptr;
  };
  struct OpenTransaction {
    std::uint64_t id;
    TableSet written;
  };
  // The watched queries; completions reach it weakly, so they can run after the core is gone.
  struct Watchers {
    std::uint64_t last = 0;
    std::map<std::uint64_t, std::pair<TableSet, std::function<void()>>> entries;
    void notify(const TableSet& written);
  };

  // Worker side.
  void workerLoop();
  // Inside a transaction the next statement usually follows at once: watch for it awake for a
  // moment before sleeping.
  void awaitNextSubmission(std::uint64_t seen);
  std::deque<Job>::iterator findRunnable();
  bool isStale(std::uint64_t tag) const;
  void run(Job& job);
  TableSet runKind(Job& job);
  TableSet commit(std::uint64_t id);
  void rollback(std::uint64_t id);
  void ensureOpen(std::uint64_t sequence);
  void open();
  void finish();

  // Either side.
  void post(Completion done, std::exception_ptr error, TableSet written);

  Setup setup_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::uint64_t submitted_ = 0;
  // The same count, read by the worker without the lock while it waits awake.
  std::atomic<std::uint64_t> submittedCount_{0};
  bool stopping_ = false;
  std::thread worker_;

  // Owned by the worker thread.
  std::unique_ptr<Connection> connection_;
  std::vector<OpenTransaction> open_;
  std::exception_ptr schemaFailure_;
  // A failed open fails the statements that were waiting for it; later ones try again.
  std::exception_ptr openFailure_;
  std::uint64_t openFailureCovers_ = 0;

  // Owned by the UI thread.
  std::uint64_t lastTransaction_ = 0;
  std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
};

}  // namespace detail
}  // namespace vesk::foundation
