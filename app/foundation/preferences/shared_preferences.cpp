/*
 * Holds the preferences in memory and passes each change to a PreferenceFileWriter. A setter
 * changes the map at once, queues a Pending entry and suspends; the writer's report is posted to
 * the application object's thread, where written() settles entries in submission order, undoes
 * failed ones and wakes their waiters. Reads therefore show a change before it is on disk. The map
 * and the pending queue have no lock, so the store is to be used on that one thread.
 */
#include "preferences/shared_preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include "async/wait_list.h"
#include "preferences/preference_file_writer.h"

namespace vesk::foundation {

// One change on its way to the file.
struct SharedPreferences::Pending {
  // Shared by the pending queue and the suspended submit(), so submit() can still read the result
  // after the entry has left the queue.
  Pending(PreferenceFileWriter::Change::Kind kind, std::string key)
      : kind(kind), key(std::move(key)) {}

  PreferenceFileWriter::Change::Kind kind;
  std::string key;
  // The key's value in memory before the change, put back when the write fails.
  std::optional<PreferenceValue> previous;
  // Stays 0 until the writer assigns the submission number, which counts from 1.
  std::uint64_t number = 0;
  bool finished = false;
  bool written = false;
  WaitList waiters;
};

// A missing file gives empty content, while one that exists but cannot be read throws, so a read
// error is not mistaken for an empty store.
std::shared_ptr<SharedPreferences> SharedPreferences::open(const QString& path) {
  QByteArray content;
  QFile file(path);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                               file.errorString().toStdString());
    content = file.readAll();
    if (file.error() != QFileDevice::NoError)
      throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                               file.errorString().toStdString());
  }
  // Parsed before content is moved into the store, because the view points into its buffer.
  auto values = parsePreferenceFile(std::string_view(content.constData(), content.size()));
  return std::shared_ptr<SharedPreferences>(
      new SharedPreferences(path, std::move(values), std::move(content)));
}

SharedPreferences::SharedPreferences(QString path, PreferenceMap values, QByteArray content)
    : path_(std::move(path)), values_(std::move(values)), content_(std::move(content)) {}

SharedPreferences::~SharedPreferences() = default;

// True until the outcome has been handled on the application's thread, which is a little later
// than the write itself.
bool SharedPreferences::writing() const { return !pending_.empty(); }

std::optional<PreferenceValue> SharedPreferences::get(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> SharedPreferences::keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& [key, value] : values_) keys.push_back(key);
  return keys;
}

namespace {

// An absent key gives no value, but a stored value of another type throws and is not converted: an
// integer read through getDouble() is an error.
template <class T>
std::optional<T> typedRead(const PreferenceMap& values, const std::string& key,
                           const char* wanted) {
  auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  if (auto* typed = std::get_if<T>(&found->second)) return *typed;
  throw PreferenceTypeError("type '" + preferenceValueKind(found->second) +
                            "' is not a subtype of type '" + wanted + "?'");
}

}  // namespace

std::optional<std::string> SharedPreferences::getString(const std::string& key) const {
  return typedRead<std::string>(values_, key, "String");
}
std::optional<std::int64_t> SharedPreferences::getInt(const std::string& key) const {
  return typedRead<std::int64_t>(values_, key, "int");
}
std::optional<bool> SharedPreferences::getBool(const std::string& key) const {
  return typedRead<bool>(values_, key, "bool");
}
std::optional<double> SharedPreferences::getDouble(const std::string& key) const {
  return typedRead<double>(values_, key, "double");
}

QCoro::Task<bool> SharedPreferences::setString(const std::string& key, std::string value) {
  return setValue(key, std::move(value));
}
QCoro::Task<bool> SharedPreferences::setBool(const std::string& key, bool value) {
  return setValue(key, value);
}
QCoro::Task<bool> SharedPreferences::setInt(const std::string& key, std::int64_t value) {
  return setValue(key, value);
}
QCoro::Task<bool> SharedPreferences::setDouble(const std::string& key, double value) {
  return setValue(key, value);
}

// The key is copied into the Pending entry and the map before the coroutine suspends, and the
// reference is not used after that.
QCoro::Task<bool> SharedPreferences::setValue(const std::string& key, PreferenceValue value) {
  using Kind = PreferenceFileWriter::Change::Kind;
  // Before anything changes: text that is not UTF-8 cannot be written and throws here.
  std::string member = preferenceMember(key, value);
  auto found = values_.find(key);
  // The file holds it already, unless changes are still on their way (one may yet fail).
  if (found != values_.end() && found->second == value && !writing()) co_return true;
  auto pending = std::make_shared<Pending>(Kind::set, key);
  // A key that was not stored leaves previous empty, which tells undo() to erase it again.
  if (found != values_.end()) {
    pending->previous = std::exchange(found->second, std::move(value));
  } else {
    values_.emplace(key, std::move(value));
  }
  co_return co_await submit(std::move(pending), std::move(member));
}

QCoro::Task<bool> SharedPreferences::remove(const std::string& key) {
  using Kind = PreferenceFileWriter::Change::Kind;
  auto found = values_.find(key);
  if (found == values_.end()) co_return true;
  auto pending = std::make_shared<Pending>(Kind::remove, key);
  // The value is moved out before the erase, which destroys the element.
  pending->previous = std::move(found->second);
  values_.erase(found);
  co_return co_await submit(std::move(pending), {});
}

// No previous values are kept, since a failed clear is not undone. It is submitted even when the
// map is already empty, and its empty key is not used by undo().
QCoro::Task<bool> SharedPreferences::clear() {
  using Kind = PreferenceFileWriter::Change::Kind;
  values_.clear();
  co_return co_await submit(std::make_shared<Pending>(Kind::clear, std::string()), {});
}

QCoro::Task<bool> SharedPreferences::submit(std::shared_ptr<Pending> pending, std::string member) {
  // The writer is created on the first change and takes over the file's text, so a store that is
  // only read has none.
  if (!writer_) {
    writer_ = std::make_unique<PreferenceFileWriter>(
        path_, std::exchange(content_, {}),
        [self = weak_from_this()](PreferenceFileWriter::Outcome outcome) {
          auto* application = QCoreApplication::instance();
          if (!application) return;  // the process is ending; nobody is left to wake
          // A store that has gone wakes nobody: those who waited went with its owner.
          QMetaObject::invokeMethod(
              application,
              [self, outcome] {
                if (auto store = self.lock()) store->written(outcome.last, outcome.error);
              },
              Qt::QueuedConnection);
        });
  }
  pending->number = writer_->submit(PreferenceFileWriter::Change{
      .kind = pending->kind, .key = pending->key, .member = std::move(member)});
  // Appending straight after numbering keeps the queue in ascending order, as written() needs. The
  // report cannot overtake this line, because it waits for the event loop of this same thread.
  pending_.push_back(pending);
  while (!pending->finished) co_await pending->waiters.wait();
  co_return pending->written;
}

// Cancels nothing: queued changes still go to the writer. From here on their outcomes only empty
// the queue, so coroutines waiting in submit() are not resumed and failed changes are not undone.
void SharedPreferences::close() { closed_ = true; }

// Reports cover consecutive numbers, so the last one is enough: with 4, 5 and 6 pending, last = 5
// settles 4 and 5 and leaves 6. The error text is set before anyone is woken, so a waiter that
// gets false can read its reason, and a later success does not reset it.
void SharedPreferences::written(std::uint64_t last, const std::optional<QString>& error) {
  if (error) lastWriteError_ = *error;
  if (closed_) {
    pending_.clear();
    return;
  }
  while (!pending_.empty() && pending_.front()->number <= last) {
    // Taken off the queue before undo() runs, so that undo() finds only later changes there. The
    // flags are set before waking because submit() checks finished again when it resumes.
    auto done = std::move(pending_.front());
    pending_.pop_front();
    if (error) undo(*done);
    done->finished = true;
    done->written = !error;
    done->waiters.wakeAll();
  }
}

// Example: a key holds 10, then is set to 20 and to 30, so the second change remembers 20. If the
// first fails, the second remembers 10 instead and memory keeps 30; if the second fails as well,
// 10 comes back. This also works when both were in one failed write, as entries are undone oldest
// first.
void SharedPreferences::undo(const Pending& failed) {
  using Kind = PreferenceFileWriter::Change::Kind;
  // A clear stays cleared in memory.
  if (failed.kind == Kind::clear) return;
  // A later change of the same key, or a later clear, still decides the key: the failed change
  // only hands its previous value on.
  for (const auto& later : pending_) {
    if (later->kind == Kind::clear) return;
    if (later->key == failed.key) {
      later->previous = failed.previous;
      return;
    }
  }
  // No later change touches the key, so memory goes back to the remembered value, or loses the key
  // if it was new.
  if (failed.previous) {
    values_[failed.key] = *failed.previous;
  } else {
    values_.erase(failed.key);
  }
}

}  // namespace vesk::foundation
