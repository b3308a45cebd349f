#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "preferences/preference_file.h"
#include "preferences/preference_value.h"

namespace vesk::foundation {

class PreferenceFileWriter;

// A typed read of a key that holds a value of another type.
class PreferenceTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A change of the store that could not be written to its file.
class PreferenceWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The preference store: typed values under text keys, kept in memory and in one JSON file (keys
// in sorted order). A change takes effect in memory at once; the file is written on a thread of
// its own, in the order of the changes, each time whole through a temporary file of its own and a
// rename, so the file is never half written. A change whose write fails is undone in memory too
// (unless a later change of the same key is still being written) and answers false; a clear
// stays cleared in memory. A change to the value already held writes nothing. A store that goes,
// or is closed, still writes what waits but wakes nobody.
class SharedPreferences : public std::enable_shared_from_this<SharedPreferences> {
 public:
  // Opens the store on `path`; a missing file is an empty store. Throws on a damaged or
  // unreadable file.
  static std::shared_ptr<SharedPreferences> open(const QString& path);
  SharedPreferences(const SharedPreferences&) = delete;
  SharedPreferences& operator=(const SharedPreferences&) = delete;
  // Writes what is still waiting before it goes.
  ~SharedPreferences();

  const QString& path() const { return path_; }
  std::optional<PreferenceValue> get(const std::string& key) const;
  bool containsKey(const std::string& key) const { return values_.contains(key); }
  std::vector<std::string> keys() const;

  // Typed reads: none when the key is missing; PreferenceTypeError when it holds another type.
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;

  // Each answers once the change is in the file: true, or false when it could not be written.
  QCoro::Task<bool> setString(const std::string& key, std::string value);
  QCoro::Task<bool> setBool(const std::string& key, bool value);
  QCoro::Task<bool> setInt(const std::string& key, std::int64_t value);
  QCoro::Task<bool> setDouble(const std::string& key, double value);
  QCoro::Task<bool> setValue(const std::string& key, PreferenceValue value);
  QCoro::Task<bool> remove(const std::string& key);
  QCoro::Task<bool> clear();

  // From now on the store wakes nobody who waits for a write (the writes still reach the file):
  // its owner is going, and with it whoever waited. Its provider calls it when disposed.
  void close();
  // Whether changes are still on their way to the file.
  bool writing() const;
  // Why the last failed write failed (empty before any).
  const QString& lastWriteError() const { return lastWriteError_; }

 private:
  struct Pending;

  SharedPreferences(QString path, PreferenceMap values, QByteArray content);
  QCoro::Task<bool> submit(std::shared_ptr<Pending> pending, std::string member);
  // The writer reported every change up to number `last`: written, or failed with `error`. Wakes
  // their waiters, a failed change undone in memory first.
  void written(std::uint64_t last, const std::optional<QString>& error);
  void undo(const Pending& failed);

  QString path_;
  PreferenceMap values_;
  // The file's text as opened, until the writer takes it.
  QByteArray content_;
  // Changes submitted and not yet reported, oldest first.
  std::deque<std::shared_ptr<Pending>> pending_;
  QString lastWriteError_;
  bool closed_ = false;
  // Last, so that it is stopped (after writing what waits) before the rest goes.
  std::unique_ptr<PreferenceFileWriter> writer_;
};

}  // namespace vesk::foundation
