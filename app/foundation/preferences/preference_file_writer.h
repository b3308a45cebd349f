#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>

namespace vesk::foundation {

// Keeps the preference file in step with the store, on a thread of its own so that no write
// waits on the disk on the UI thread. Changes are written in the order they were submitted; the
// changes waiting when a write begins go into that one write. A change whose write fails is
// taken back from what the next write holds, except a clear, which stays cleared.
class PreferenceFileWriter {
 public:
  // One change: a member set (its written form, see preferenceMember), a key removed, or all.
  struct Change {
    enum class Kind { set, remove, clear };
    Kind kind = Kind::set;
    std::string key;
    std::string member;
  };
  // What became of the changes `first` to `last` (submission numbers): written, or the error.
  struct Outcome {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<QString> error;
  };
  using Report = std::function<void(Outcome)>;

  // `content` is the file's text as it was read; it is taken apart only on the first write.
  // `report` is called on the writer's thread after each write.
  PreferenceFileWriter(QString path, QByteArray content, Report report);
  PreferenceFileWriter(const PreferenceFileWriter&) = delete;
  PreferenceFileWriter& operator=(const PreferenceFileWriter&) = delete;
  // Writes what is still waiting, then stops.
  ~PreferenceFileWriter();

  // Queues a change; its submission number (counting from 1).
  std::uint64_t submit(Change change);

 private:
  void run();
  // The file's members by key, as the last successful write left them.
  void load();
  std::optional<QString> write();

  QString path_;
  QByteArray content_;
  Report report_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Change> queue_;
  std::uint64_t submitted_ = 0;
  std::uint64_t taken_ = 0;
  bool stopping_ = false;
  std::thread thread_;

  // Only the writer's thread touches these.
  bool loaded_ = false;
  std::map<std::string, std::string, std::less<>> members_;
};

// The file's temporary names are `<file>.<random>.tmp`, so writers of two processes never share
// one. Those a killed write left behind are removed once they are older than a minute.
void removeStaleTemporaries(const QString& path);

}  // namespace vesk::foundation
