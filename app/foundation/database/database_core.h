#pragma once

#include <condition_variable>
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
