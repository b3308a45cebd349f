/*
 * Gives profile tests a throwaway support folder with a database in it, a provider container that
 * points there, a ready row to insert and a recorder for stream deliveries. A test seeds rows and
 * files, takes providers from the container and then compares what is left. The database object
 * outlives reset() while the container is rebuilt, which is how a second launch on the same data
 * is played through.
 */
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "async/stream.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "keyring_support.h"
#include "log_audit.h"
#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::profiles::test {

// Three rising instants in UTC, a month apart, so ordering by last update has one clear answer in
// any local time zone.
const QDateTime kT1(QDate(2025, 1, 1), QTime(10, 0), Qt::UTC);
const QDateTime kT2(QDate(2025, 2, 1), QTime(10, 0), Qt::UTC);
const QDateTime kT3(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);

// A remote row to insert.
inline foundation::ProfileEntriesCompanion remoteCompanion(std::string id, std::string name,
                                                           bool active, QDateTime updated = kT1) {
  return foundation::ProfileEntriesCompanion{
      .id = std::move(id),
      .type = foundation::ProfileType::remote,
      .active = active,
      .name = std::move(name),
      .url = std::optional<std::string>("https://sub.example.com/s"),
      .lastUpdate = std::move(updated)};
}

// What a stream delivers, with its errors as texts.
template <class T>
struct Deliveries {
  std::vector<T> values;
  std::vector<std::string> errors;
  // Declared last and so destroyed first: the subscription goes before the vectors its callbacks
  // write to.
  foundation::Subscription subscription;

  // The callbacks hold this, so the object must not be copied or moved once it listens. Listening
  // again replaces the earlier subscription but keeps the values collected so far.
  void listen(const foundation::Stream<T>& stream) {
    subscription = stream.listen(
        [this](const T& value) { values.push_back(value); },
        [this](std::exception_ptr error) { errors.push_back(foundation::errorText(error)); });
  }
  // Counts values only and accepts more than asked for; a stream that delivers just errors does
  // not satisfy it.
  bool waitFor(std::size_t count) {
    return testing::spinUntil([&] { return values.size() >= count; });
  }
};

// A support folder of its own (the database and the configs folder), and a root container that
// finds the database and the directories there.
class ProfileWorld {
 public:
  ProfileWorld()
      : db_(std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
            .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                         .supportDirectory = [dir = dir_.path()] { return dir; }}})) {
    reset();
  }

  // A container as a new launch makes it: the same files, nothing loaded yet.
  void reset() {
    // Destroys the old container before the new one is built, so two never use the database side
    // by side. The assignment alone would build the new one first.
    container_.reset();
    container_ = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
        foundation::dbProvider.overrideWithValue(db_),
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{dir_.path(), QDir::tempPath(), dir_.path()})});
    // Loads the directories once here, so a later plain read() finds them ready.
    testing::await(container_->future(foundation::appDirectoriesProvider));
  }

  foundation::ProviderContainer& container() { return *container_; }
  foundation::AppDatabase& db() { return *db_; }
  QString dataDir() const { return dir_.path(); }
  QString configs() const { return QDir(dir_.path()).filePath("configs"); }
  QString config(const QString& name) const { return QDir(configs()).filePath(name); }
  bool exists(const QString& name) const { return QFileInfo(config(name)).isFile(); }
  // A missing file and an empty one both give empty bytes; use exists() to tell them apart.
  QByteArray read(const QString& name) const {
    QFile file(config(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Makes the folder on demand, so files can be placed before the repository starts. A failed
  // assertion leaves this method only, and the calling test goes on.
  void write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(configs());
    QFile file(config(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // Lists folders as well, so a stray directory shows up in comparisons. A configs folder that
  // does not exist gives an empty list.
  QStringList files() const {
    return QDir(configs()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }

 private:
  // The order matters: the database reads this path while it is constructed, and on destruction
  // the container goes first, then the world's hold on the database, then the folder.
  QTemporaryDir dir_;
  std::shared_ptr<foundation::AppDatabase> db_;
  std::unique_ptr<foundation::ProviderContainer> container_;
};

// Tells the log audit about the key in the store (its text and its bytes).
inline void rememberStoredKey() {
  if (const auto stored = testing::storedConfigKey()) {
    testing::rememberSecret(stored->toStdString());
    // Raw key bytes in a log would not match the base64 text, so the decoded form is registered as
    // a secret of its own.
    testing::rememberSecret(QByteArray::fromBase64(stored->toLatin1()).toStdString());
  }
}

}  // namespace vesk::profiles::test
