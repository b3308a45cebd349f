/*
 * Exercises the application's SQLite database layer end to end: opening and creating the file,
 * typed rows and how they are stored, checks on companions, watched queries, transactions and
 * closing. The tests work on files handed out by DatabaseDirectory, and where the SQL itself
 * matters a StatementLog records it so that a test can compare or search it. Queries return
 * coroutine tasks, which await runs to their end; errorOf turns a task's failure into text, and
 * Deliveries gathers what a watched query emits. Stream results arrive later than the write that
 * caused them, so tests spin until an expected count is reached, then spin a little longer to show
 * that nothing further comes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <qcoro/qcorotimer.h>
#include <QProcess>
#include <QTimeZone>

#include "database/app_database.h"
#include "database_test_support.h"
#include "event_loop.h"
#include "providers/providers.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;
using dbtest::DatabaseDirectory;
using dbtest::StatementLog;
using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

// Fixed in UTC and with milliseconds that are not zero, so a lost fraction or a shifted zone shows
// up in comparisons. The expected texts and the epoch value 1741064767890 further down are derived
// from it.
const QDateTime kUpdated(QDate(2025, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);

// Sets just the columns that an insert needs, type, active and last_update among them. The
// remaining columns stay absent in the companion and end up as NULL, so a test that cares about
// one of them sets it on the returned value before writing.
ProfileEntriesCompanion profile(std::string id, std::string name, bool active = false) {
  return ProfileEntriesCompanion{.id = std::move(id),
                                 .type = ProfileType::remote,
                                 .active = active,
                                 .name = std::move(name),
                                 .lastUpdate = kUpdated};
}

// Leaves thresholdValue, seen and dismissed absent, so an insert of this companion relies on the
// table's defaults: NULL, 0 and 0.
AppNotificationsCompanion notification(std::string id, NotificationKind kind) {
  return AppNotificationsCompanion{.id = std::move(id), .kind = kind, .createdAt = kUpdated};
}

// Runs the task to its end and gives back the message of the exception it threw. A result of the
// task is dropped, and success yields the text "no error", so one string comparison covers both
// outcomes. An exception not derived from std::exception passes through to the test.
template <class T>
std::string errorOf(QCoro::Task<T>&& task) {
  try {
    await(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

// Collects what a stream delivers.
template <class T>
struct Deliveries {
  std::vector<T> values;
  std::vector<std::string> errors;
  // Declared after the vectors, so it is destroyed before them; the callbacks it stands for write
  // into both.
  Subscription subscription;

  // The callbacks capture this, so the object must stay where it is and outlive the deliveries:
  // copying or moving it after listen would leave them writing to the old one. Calling listen
  // again replaces the stored subscription but keeps what was gathered so far.
  void listen(const Stream<T>& stream) {
    subscription = stream.listen([this](const T& value) { values.push_back(value); },
                                 [this](std::exception_ptr error) {
                                   // An exception_ptr can't be read directly; rethrowing it is how
                                   // its message is obtained. Errors are kept apart from values,
                                   // so a test can tell a failed run of the query from a delivered
                                   // result.
                                   try {
                                     std::rethrow_exception(error);
                                   } catch (const std::exception& e) {
                                     errors.emplace_back(e.what());
                                   }
                                 });
  }
};

// ---- opening --------------------------------------------------------------------------------

TEST(AppDatabaseTest, OpensOnTheFirstStatementAndCreatesSchemaEleven) {
  DatabaseDirectory dir;
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  // Constructing the database must not start the open by itself. The short wait gives work begun
  // in the background time to show up as a file before the check.
  spinFor(20ms);
  EXPECT_FALSE(dir.fileExists());  // nothing is touched before the first statement

  EXPECT_EQ(await(db->count(db->profileEntries)), 0);
  EXPECT_TRUE(dir.fileExists());
  // The order is part of the check: the version is read, both tables are created, the new version
  // is written, and only then does the caller's own statement run. Writing the version after the
  // tables means a file marked 11 already has them. Neighbouring literals without a comma between
  // them join into one statement, so these lines make five entries.
  const std::vector<std::string> expected{
      "PRAGMA user_version;",
      R"(CREATE TABLE IF NOT EXISTS "profile_entries" ("id" TEXT NOT NULL, "type" TEXT NOT NULL, )"
      R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), "name" TEXT NOT NULL, )"
      R"("url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, )"
      R"("upload" INTEGER NULL, "download" INTEGER NULL, "total" INTEGER NULL, )"
      R"("expire" TEXT NULL, "refill_date" TEXT NULL, "web_page_url" TEXT NULL, )"
      R"("support_url" TEXT NULL, "populated_headers" TEXT NULL, "profile_override" TEXT NULL, )"
      R"("user_override" TEXT NULL, "source_token" TEXT NULL, "fallback_url" TEXT NULL, )"
      R"("fallback_source_token" TEXT NULL, PRIMARY KEY ("id"));)",
      R"(CREATE TABLE IF NOT EXISTS "app_notifications" ("id" TEXT NOT NULL, )"
      R"("kind" TEXT NOT NULL, "threshold_value" INTEGER NULL, "created_at" TEXT NOT NULL, )"
      R"("seen" INTEGER NOT NULL DEFAULT 0 CHECK ("seen" IN (0, 1)), )"
      R"("dismissed" INTEGER NOT NULL DEFAULT 0 CHECK ("dismissed" IN (0, 1)), )"
      R"(PRIMARY KEY ("id"));)",
      "PRAGMA user_version = 11;",
      R"(SELECT COUNT(*) AS "count" FROM "profile_entries")",
  };
  EXPECT_EQ(log->take(), expected);
  // The log shows which statements were sent; the checks from here on look at what the file holds
  // afterwards.
  auto raw = dir.raw();
  EXPECT_EQ(dbtest::tableNames(raw),
            (std::vector<std::string>{"profile_entries", "app_notifications"}));
  EXPECT_EQ(dir.userVersion(), 11);
}

TEST(AppDatabaseTest, ACurrentFileOpensWithNothingButTheVersionRead) {
  DatabaseDirectory dir;
  {
    // Creates the file and closes it again at the end of the block. No log is attached here, so
    // the one used for the second open holds nothing of the schema creation.
    auto db = dir.open();
    await(db->count(db->profileEntries));
  }
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  await(db->count(db->appNotifications));
  EXPECT_EQ(log->take(),
            (std::vector<std::string>{"PRAGMA user_version;",
                                      R"(SELECT COUNT(*) AS "count" FROM "app_notifications")"}));
}

TEST(AppDatabaseTest, OpenFailuresAreClearAndTriedAgainByTheNextStatement) {
  DatabaseDirectory dir;
  {
    // Statements that wait for the open share its failure; a later one tries again.
    std::atomic<int> asked = 0;
    auto options = dir.options();
    // Stands in for the lookup of the support directory. The empty path makes the open fail before
    // there is a file, and the counter tells how many attempts were made, which the error text
    // alone can't show.
    options.location.supportDirectory = [&asked] {
      ++asked;
      return QString();
    };
    AppDatabase db(options);
    // QCoro tasks start running when they are created, so both counts are already waiting for the
    // open before either is awaited. Awaiting the first before creating the second would give two
    // attempts and asked would be 2 here.
    auto first = db.count(db.profileEntries);
    auto second = db.count(db.appNotifications);
    EXPECT_EQ(errorOf(std::move(first)), "Unable to get application support directory");
    EXPECT_EQ(errorOf(std::move(second)), "Unable to get application support directory");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(errorOf(db.count(db.profileEntries)), "Unable to get application support directory");
    // The third count was created after the shared attempt had failed, so it triggers a new lookup
    // and asked goes from 1 to 2. A remembered failure would leave it at 1.
    EXPECT_EQ(asked, 2);
  }
  {
    // A file of 4096 'x' bytes exists and can be read but lacks SQLite's header, so the failure
    // comes from SQLite and not from the path.
    QFile damaged(QString::fromStdString(dir.file()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    auto db = dir.open();
    const std::string expected =
        "Unable to open database [" + dir.file() + "]: file is not a database";
    EXPECT_EQ(errorOf(db->count(db->profileEntries)), expected);
    // A second try on the same object fails again; this time the exception type is checked, which
    // errorOf discards.
    EXPECT_THROW(await(db->count(db->profileEntries)), DatabaseOpenError);
    // Not a schema failure: once the file is readable the same database opens.
    QFile::remove(QString::fromStdString(dir.file()));
    // With the damaged file gone, the same object creates a fresh one, so the count is 0 and no
    // new AppDatabase is needed to recover.
    EXPECT_EQ(await(db->count(db->profileEntries)), 0);
  }
}

// Another process (a second start, a backup tool) holds the file's lock for a while: statements
// wait for it up to five seconds, and fail with SQLite's error past that.
TEST(AppDatabaseTest, ALockHeldByAnotherProcessIsWaitedForUpToFiveSeconds) {
  // The file must exist with its schema before the lock is taken, so that the timed part below
  // measures the wait for the lock and not the creation of tables.
  DatabaseDirectory dir;
  {
    auto db = dir.open();
    await(db->count(db->profileEntries));
  }
  // heldForMs is handed to the helper process as the time to keep the lock; opens says whether the
  // statement is expected to get through. 1500 ms lies well below the five second limit and 7000
  // ms well above it.
  struct Case {
    int heldForMs;
    bool opens;
  };
  for (const auto& c : {Case{1500, true}, Case{7000, false}}) {
    SCOPED_TRACE(c.heldForMs);
    QProcess holder;
    holder.start(VESK_DATABASE_LOCK_HOLDER,
                 {QString::fromStdString(dir.file()), QString::number(c.heldForMs)});
    // The helper prints "locked" once it has the lock. Opening the database before that line
    // arrives could win the race and succeed without waiting at all.
    ASSERT_TRUE(holder.waitForReadyRead(10'000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    auto db = dir.open();
    const auto started = std::chrono::steady_clock::now();
    const std::string outcome = errorOf(db->count(db->profileEntries));
    const auto waited = std::chrono::steady_clock::now() - started;
    // The clock starts a little after the lock was taken, so the lower bounds leave room: 1000 ms
    // for a lock of 1500 ms, 4500 ms for a limit of 5000 ms. The upper bound of 6900 ms shows that
    // the statement gave up on its own and did not merely outlast the 7000 ms lock.
    if (c.opens) {
      EXPECT_EQ(outcome, "no error");
      EXPECT_GE(waited, 1000ms);
    } else {
      EXPECT_EQ(outcome, "Unable to open database [" + dir.file() + "]: database is locked");
      EXPECT_GE(waited, 4500ms);
      EXPECT_LT(waited, 6900ms);
    }
    // In the failing case the helper still has about two seconds to go when the statement gives
    // up. Waiting for it keeps its lock out of the next round and makes the exit code available.
    if (holder.state() != QProcess::NotRunning) holder.waitForFinished(15'000);
    EXPECT_EQ(holder.exitCode(), 0);
  }
}

TEST(AppDatabaseTest, DbProviderMakesOneDatabaseWithoutTouchingAnyFile) {
  // This container uses the provider's own options and not the test's directory, so the test
  // compares the two pointers and sends no statement to them; a statement would open the
  // application's real location.
  ProviderContainer container;
  auto first = container.read(dbProvider);
  auto second = container.read(dbProvider);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);

  DatabaseDirectory dir;
  // The override's factory captures dir by reference, which holds because dir is declared before
  // the container and so outlives it. Reading the provider builds the object but leaves the disk
  // alone; the insert below is what creates the file.
  ProviderContainer overridden({dbProvider.overrideWith(
      [&](Ref&) { return std::make_shared<AppDatabase>(dir.options()); })});
  auto db = overridden.read(dbProvider);
  EXPECT_FALSE(dir.fileExists());
  await(db->insert(db->profileEntries, profile("a", "A")));
  EXPECT_EQ(await(overridden.read(dbProvider)->count(db->profileEntries)), 1);
}

// ---- rows, storage forms and validation -----------------------------------------------------

TEST(AppDatabaseTest, EveryFieldOfBothTablesComesBackAsWritten) {
  DatabaseDirectory dir;
  auto db = dir.open();
  const QDateTime expire(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
  // 23:00 in Kolkata, at +05:30, is 17:30 UTC. The value has a zone of its own so that the checks
  // below can tell the instant, which must survive, from the zone, which does not.
  const QDateTime refill(QDate(2025, 12, 31), QTime(23, 0), QTimeZone("Asia/Kolkata"));
  // Every column gets a value here, so one that is missing from the writing or the reading side
  // shows up as a difference. The total of 1 << 40 is 1099511627776, which would not survive a
  // trip through a 32-bit integer.
  await(db->insert(db->profileEntries,
                   ProfileEntriesCompanion{.id = "p1",
                                           .type = ProfileType::local,
                                           .active = true,
                                           .name = "Home",
                                           .url = "https://sub.example/a?b=c",
                                           .lastUpdate = kUpdated,
                                           .updateInterval = Duration(std::chrono::hours(12)),
                                           .upload = std::int64_t{1},
                                           .download = std::int64_t{2},
                                           .total = std::int64_t{1} << 40,
                                           .expire = expire,
                                           .refillDate = refill,
                                           .webPageUrl = "https://web.example",
                                           .supportUrl = "https://support.example",
                                           .populatedHeaders = R"({"a":"1"})",
                                           .profileOverride = "{}",
                                           .userOverride = R"({"v":1})",
                                           .sourceToken = "token",
                                           .fallbackUrl = "https://fallback.example",
                                           .fallbackSourceToken = "fallback-token"}));
  const auto row = await(db->selectSingle(db->profileEntries));
  const ProfileEntry expected{.id = "p1",
                              .type = ProfileType::local,
                              .active = true,
                              .name = "Home",
                              .url = "https://sub.example/a?b=c",
                              .lastUpdate = kUpdated,
                              .updateInterval = std::chrono::hours(12),
                              .upload = 1,
                              .download = 2,
                              .total = std::int64_t{1} << 40,
                              .expire = expire,
                              .refillDate = refill,
                              .webPageUrl = "https://web.example",
                              .supportUrl = "https://support.example",
                              .populatedHeaders = R"({"a":"1"})",
                              .profileOverride = "{}",
                              .userOverride = R"({"v":1})",
                              .sourceToken = "token",
                              .fallbackUrl = "https://fallback.example",
                              .fallbackSourceToken = "fallback-token"};
  // refillDate went in with the Kolkata zone and comes back as local time, yet the rows must be
  // equal and hash alike. Comparison and hash therefore go by the instant and not by the zone.
  EXPECT_EQ(row, expected);
  EXPECT_EQ(hashOf(row), hashOf(expected));
  EXPECT_EQ(row.lastUpdate.timeSpec(), Qt::UTC);
  EXPECT_EQ(row.refillDate->timeSpec(), Qt::LocalTime);  // an offset comes back as local time

  // Only id, kind and created_at: the rest takes its defaults.
  await(db->insert(db->appNotifications, notification("n1", NotificationKind::renewalReminder)));
  EXPECT_EQ(await(db->selectSingle(db->appNotifications)),
            (AppNotificationEntry{.id = "n1",
                                  .kind = NotificationKind::renewalReminder,
                                  .thresholdValue = std::nullopt,
                                  .createdAt = kUpdated,
                                  .seen = false,
                                  .dismissed = false}));
}

TEST(AppDatabaseTest, ValuesAreStoredInTheirStorageForms) {
  DatabaseDirectory dir;
  auto db = dir.open();
  const QDateTime berlin(QDate(2025, 3, 4), QTime(5, 6, 7, 890), QTimeZone("Europe/Berlin"));
  auto first = profile("a", "A", true);
  first.type = ProfileType::local;
  // Durations count microseconds while the column holds whole seconds: 90'700'000 is 90.7 s and is
  // stored as 90. The negative twin below becomes -90, which shows that the fraction is cut
  // towards zero; rounding down would give -91.
  first.updateInterval = Duration(90'700'000);
  first.expire = berlin;
  auto second = profile("b", "B");
  second.updateInterval = Duration(-90'700'000);
  // Years outside 0 to 9999 need the extended form with a sign and six digits, so 12345 is written
  // as +012345 and -1, below, as -000001.
  second.lastUpdate = QDateTime(QDate(12345, 1, 2), QTime(0, 0), Qt::UTC);
  auto third = profile("c", "C");
  third.lastUpdate = QDateTime(QDate(-1, 1, 2), QTime(0, 0), Qt::UTC);
  for (const auto& companion : {first, second, third})
    await(db->insert(db->profileEntries, companion));
  await(db->insert(db->appNotifications, notification("n", NotificationKind::renewalReminder)));

  // Plain SQL bypasses the mapping to ProfileEntry, so these are the values as SQLite holds them.
  // Checking only through select could hide a writer and a reader that are wrong in the same way.
  const auto stored = await(db->customSelect(
      R"(SELECT id, type, active, update_interval, last_update, expire FROM profile_entries ORDER BY id)"));
  ASSERT_EQ(stored.size(), 3u);
  // The UTC time ends in Z, while the Berlin time keeps its wall clock and gets a space and its
  // offset, +01:00 in early March. Columns that were left out appear as the text NULL.
  const std::vector<std::vector<std::string>> expected{
      {"a", "local", "1", "90", "2025-03-04T05:06:07.890Z", "2025-03-04T05:06:07.890 +01:00"},
      {"b", "remote", "0", "-90", "+012345-01-02T00:00:00.000Z", "NULL"},
      {"c", "remote", "0", "NULL", "-000001-01-02T00:00:00.000Z", "NULL"},
  };
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::vector<std::string> texts;
    for (const auto& value : stored[i].values()) texts.push_back(sqlValueText(value));
    EXPECT_EQ(texts, expected[i]);
  }
  EXPECT_EQ(await(db->customSelect("SELECT kind FROM app_notifications"))[0].readText("kind"),
            "renewalReminder");

  // The typed read gives back what was stored, not what was written: 90.7 s returns as 90 s. Dates
  // keep their instant, but the one with an offset turns into local time.
  const auto rows =
      await(db->select(db->profileEntries, {.orderBy = {db->profileEntries.id.asc()}}));
  EXPECT_EQ(rows[0].updateInterval, Duration(std::chrono::seconds(90)));
  EXPECT_EQ(rows[1].updateInterval, Duration(std::chrono::seconds(-90)));
  EXPECT_EQ(rows[2].updateInterval, std::nullopt);
  EXPECT_EQ(rows[0].expire->toMSecsSinceEpoch(), berlin.toMSecsSinceEpoch());
  EXPECT_EQ(rows[0].expire->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(rows[1].lastUpdate, second.lastUpdate.value());
  EXPECT_EQ(rows[2].lastUpdate, third.lastUpdate.value());
}

TEST(AppDatabaseTest, DateTimeTextsAreReadWithOrWithoutAZone) {
  const auto utc = [](int h, int m, int s, int ms) {
    return QDateTime(QDate(2025, 3, 4), QTime(h, m, s, ms), Qt::UTC);
  };
  // instant is empty for a text that must be refused, and spec then goes unused. microsecond is
  // the part below the millisecond, held separately because QDateTime stops at milliseconds:
  // .123456 is 123 ms and 456 µs.
  struct Case {
    std::string text;
    std::optional<QDateTime> instant;
    Qt::TimeSpec spec;
    int microsecond = 0;
  };
  // A text without a zone counts as UTC, and a date alone as midnight UTC. For an offset the
  // instant is the clock time minus the offset: 05:06:07 at -05:30 is 10:36:07 UTC. Fractions are
  // read by position, so .8901 means 890 ms and 100 µs, and a seventh digit is dropped without
  // rounding.
  const std::vector<Case> cases{
      {"2025-03-04 05:06:07", utc(5, 6, 7, 0), Qt::UTC},  // SQLite's own form
      {"2025-03-04T05:06:07.890Z", utc(5, 6, 7, 890), Qt::UTC},
      {"2025-03-04T05:06:07.890", utc(5, 6, 7, 890), Qt::UTC},
      {"2025-03-04T05:06:07.123456Z", utc(5, 6, 7, 123), Qt::UTC, 456},
      {"2025-03-04T05:06:07.1234567Z", utc(5, 6, 7, 123), Qt::UTC, 456},
      {"2025-03-04T05:06:07.8901Z", utc(5, 6, 7, 890), Qt::UTC, 100},
      {"2025-03-04T05:06:07.890 +01:00", utc(4, 6, 7, 890), Qt::LocalTime},
      {"2025-03-04T05:06:07.890007 +01:00", utc(4, 6, 7, 890), Qt::LocalTime, 7},
      {"2025-03-04T05:06:07.890-0530", utc(10, 36, 7, 890), Qt::LocalTime},
      {"2025-03-04T05:06:07+02", utc(3, 6, 7, 0), Qt::LocalTime},
      {"2025-03-04", utc(0, 0, 0, 0), Qt::UTC},
      {"yesterday", std::nullopt, Qt::UTC},
      {"2025-13-04T00:00:00Z", std::nullopt, Qt::UTC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = dateTimeFromSql(c.text);
    // Both sides must agree on whether the text can be read before either optional is
    // dereferenced. Refused texts have nothing more to compare and leave the loop body at the next
    // line.
    ASSERT_EQ(parsed.has_value(), c.instant.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.instant->toMSecsSinceEpoch());
    EXPECT_EQ(parsed->timeSpec(), c.spec);
    EXPECT_EQ(parsed->microsecond(), c.microsecond);
  }
  // Microseconds are written back as they were read.
  EXPECT_EQ(dateTimeToSql(DateTime(utc(5, 6, 7, 890), 123)), "2025-03-04T05:06:07.890123Z");
  // Without microseconds the fraction has three digits, otherwise six. The milliseconds are padded
  // in the longer form, so 0 ms and 5 µs give .000005.
  EXPECT_EQ(dateTimeToSql(DateTime(utc(5, 6, 7, 890), 0)), "2025-03-04T05:06:07.890Z");
  EXPECT_EQ(dateTimeToSql(DateTime(utc(5, 6, 7, 0), 5)), "2025-03-04T05:06:07.000005Z");
  // The stored form has room for hours and minutes of an offset, so one of 30 seconds can't be
  // written without moving the instant. It must be refused; reaching ADD_FAILURE means that a text
  // was produced after all.
  const QDateTime odd(QDate(2025, 3, 4), QTime(5, 6), Qt::OffsetFromUTC, 30);
  try {
    dateTimeToSql(odd);
    ADD_FAILURE() << "an offset of 30 s was written";
  } catch (const ValueMappingError& error) {
    EXPECT_STREQ(error.what(), "Cannot be mapped to SQL: Invalid UTC offset +00:00:30");
  }
}

// A row written by an earlier version of the app, with microseconds, keeps them through a read
// and a write of the row.
TEST(AppDatabaseTest, DateTimesKeepTheirMicrosecondsThroughAReadAndAWrite) {
  DatabaseDirectory dir;
  auto db = dir.open();
  await(db->insert(db->profileEntries, profile("a", "A")));
  // Plain SQL puts the texts in place exactly as given, so the read is tested on its own before
  // the typed update writes the values back. The table holds a single row, which is why neither
  // update has a condition.
  await(db->customStatement(
      R"(UPDATE profile_entries SET last_update = '2025-03-04T05:06:07.890123Z',
         expire = '2025-03-04T05:06:07.000456 +01:00')"));
  const auto row = await(db->select(db->profileEntries)).at(0);
  EXPECT_EQ(row.lastUpdate.microsecond(), 123);
  EXPECT_TRUE(row.lastUpdate.isUtc());
  ASSERT_TRUE(row.expire);
  EXPECT_EQ(row.expire->microsecond(), 456);
  EXPECT_FALSE(row.expire->isUtc());
  await(db->update(db->profileEntries,
                   ProfileEntriesCompanion{.lastUpdate = row.lastUpdate, .expire = row.expire}));
  const auto stored = await(db->customSelect("SELECT last_update, expire FROM profile_entries"));
  EXPECT_EQ(stored.at(0).readText("last_update"), "2025-03-04T05:06:07.890123Z");
  // A local time is written with this machine's offset; its microseconds stay.
  EXPECT_TRUE(QString::fromStdString(stored.at(0).readText("expire")).contains(":07.000456 "));
  EXPECT_EQ(await(db->select(db->profileEntries)).at(0), row);
}

TEST(AppDatabaseTest, CompanionsAreCheckedBeforeAnythingReachesSqlite) {
  DatabaseDirectory dir;
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  // Opens the database up front and then empties the log. Otherwise the statements that create the
  // schema could appear in it later, and the check that it is empty after the refused writes would
  // mean nothing.
  await(db->count(db->profileEntries));
  log->take();

  const std::string required = "This value was required, but isn't present";
  const std::string notNullable =
      "This column is not nullable and doesn't have a default value. Null fields thus can't be "
      "inserted.";
  // Each of these starts from a valid companion and breaks one thing, so the reported problem can
  // be traced to that change. An invalid QDateTime is present but has no value to store, hence the
  // message about null and not the one about a missing value.
  auto withoutName = profile("a", "A");
  withoutName.name = Value<std::string>::absent();
  auto emptyName = profile("a", "");
  auto invalidTime = profile("a", "A");
  invalidTime.lastUpdate = QDateTime();
  auto noCreatedAt = notification("n", NotificationKind::expiryReminder);
  noCreatedAt.createdAt = Value<DateTime>::absent();

  struct Case {
    std::string name;
    // A function and not a task, because a QCoro task starts as soon as it is created: the writes
    // would all run while the table is being built, outside the try block. The lambdas refer to
    // the companions above, which outlive the loop.
    std::function<QCoro::Task<std::int64_t>()> write;
    std::vector<ValidationProblem> problems;
  };
  // The problems are compared as an ordered list. An insert of nothing reports id, active, name
  // and last_update together instead of stopping at the first; type is not in the list, since its
  // absence is left to SQLite. For an update just the columns that are present are checked, so an
  // empty name is refused while a missing one is fine.
  const std::vector<Case> cases{
      {"insert without name",
       [&] { return db->insert(db->profileEntries, withoutName); },
       {{"name", required}}},
      {"insert with empty name",
       [&] { return db->insert(db->profileEntries, emptyName); },
       {{"name", "Must at least be 1 characters long."}}},
      {"update with empty name",
       [&] { return db->update(db->profileEntries, ProfileEntriesCompanion{.name = ""}); },
       {{"name", "Must at least be 1 characters long."}}},
      {"insert of nothing",
       [&] { return db->insert(db->profileEntries, ProfileEntriesCompanion{}); },
       {{"id", required}, {"active", required}, {"name", required}, {"last_update", required}}},
      {"insert with an invalid time",
       [&] { return db->insert(db->profileEntries, invalidTime); },
       {{"last_update", notNullable}}},
      {"notification without created_at",
       [&] { return db->insert(db->appNotifications, noCreatedAt); },
       {{"created_at", required}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      await(c.write());
      ADD_FAILURE() << "the write was accepted";
    } catch (const InvalidDataError& error) {
      EXPECT_EQ(error.problems(), c.problems);
      EXPECT_NE(std::string(error.what()).find(c.problems.front().column + ": "),
                std::string::npos);
    }
  }
  // None of the refused writes may have produced a statement. This needs the log to have been
  // emptied before the loop.
  EXPECT_TRUE(log->take().empty());

  // An update that leaves name out is fine.
  await(db->insert(db->profileEntries, profile("a", "A")));
  EXPECT_EQ(await(db->update(db->profileEntries, ProfileEntriesCompanion{.active = true})), 1);
}

TEST(AppDatabaseTest, SqliteErrorsReachTheCallerUnchanged) {
  DatabaseDirectory dir;
  auto db = dir.open();
  // A companion without type or kind passes the check made before writing, so the statement
  // reaches SQLite and its NOT NULL constraint answers. The message names the table and column as
  // SQLite spells them, with nothing added.
  auto untyped = profile("a", "A");
  untyped.type = Value<ProfileType>::absent();
  EXPECT_EQ(errorOf(db->insert(db->profileEntries, untyped)),
            "NOT NULL constraint failed: profile_entries.type");
  auto kindless = notification("n", NotificationKind::expiryReminder);
  kindless.kind = Value<NotificationKind>::absent();
  EXPECT_EQ(errorOf(db->insert(db->appNotifications, kindless)),
            "NOT NULL constraint failed: app_notifications.kind");
  await(db->insert(db->profileEntries, profile("a", "A")));
  // The duplicate id is tried twice, once for the exception type and once for the text. SQLite's
  // own exception comes through, not a wrapper.
  EXPECT_THROW(await(db->insert(db->profileEntries, profile("a", "B"))), SQLite::Exception);
  EXPECT_EQ(errorOf(db->insert(db->profileEntries, profile("a", "B"))),
            "UNIQUE constraint failed: profile_entries.id");
  // The row inserted above is needed here: an UPDATE that matches no row checks no constraint and
  // would succeed. The value 2 falls outside the CHECK that allows 0 and 1.
  EXPECT_EQ(
      errorOf(db->customStatement("UPDATE profile_entries SET active = ?", {std::int64_t{2}})),
      "CHECK constraint failed: active");
}

TEST(AppDatabaseTest, AnUnknownEnumerationNameFailsItsQueryNotTheProcess) {
  DatabaseDirectory dir;
  auto db = dir.open();
  await(db->insert(db->profileEntries, profile("a", "A")));
  Deliveries<std::vector<ProfileEntry>> watched;
  watched.listen(db->watch(db->profileEntries));
  // The watcher must have delivered the readable row first. If the type were changed sooner, its
  // first run could already fail, and the test would not show that a running watch reports the
  // error.
  ASSERT_TRUE(spinUntil([&] { return watched.values.size() == 1; }));

  // The type column is plain text without a CHECK, so SQLite accepts a name that the enumeration
  // lacks. The failure appears when the row is mapped, and the message names table, column and the
  // value found.
  await(db->customStatement("UPDATE profile_entries SET type = ?", {std::string("hybrid")}));
  await(db->customStatement(
      "INSERT INTO app_notifications (id, kind, created_at) VALUES (?, ?, ?)",
      {std::string("n"), std::string("quota80"), std::string("2025-01-01T00:00:00.000Z")}));
  EXPECT_EQ(errorOf(db->select(db->profileEntries)),
            "cannot read profile_entries.type: unknown ProfileType name [hybrid]");
  EXPECT_EQ(errorOf(db->select(db->appNotifications)),
            "cannot read app_notifications.kind: unknown NotificationKind name [quota80]");
  EXPECT_THROW(await(db->select(db->appNotifications)), RowMappingError);
  // Custom statements report their writes too (through the update hook).
  ASSERT_TRUE(spinUntil([&] { return !watched.errors.empty(); }));
  EXPECT_EQ(watched.errors.front(),
            "cannot read profile_entries.type: unknown ProfileType name [hybrid]");
}

TEST(AppDatabaseTest, ValuesAreBoundNeverSpliced) {
  DatabaseDirectory dir;
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  // Contains both kinds of quote, a closing parenthesis and a comment mark, so it would end a
  // literal early if it were pasted into the SQL. The id and the url are built with quotes for the
  // same reason.
  const std::string hostile = R"(x'); DROP TABLE profile_entries; --")";
  auto companion = profile("id'\"", hostile);
  companion.url = "'; DELETE FROM profile_entries; --";
  await(db->insert(db->profileEntries, companion));
  // Sends the texts through both kinds of condition, equals and isIn, so that parameters in a
  // WHERE clause are covered as well as those of the insert.
  const auto found = await(db->selectSingleOrNull(
      db->profileEntries, {.where = db->profileEntries.name.equals(hostile) &&
                                    db->profileEntries.id.isIn({"id'\"", "other"})}));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, hostile);
  EXPECT_EQ(found->url, companion.url.value());
  EXPECT_EQ(await(db->deleteWhere(db->profileEntries, db->profileEntries.name.equals(hostile))), 1);
  // A bound value leaves just a placeholder in the logged statement. Finding a piece of the name
  // or of the id in the SQL text would mean that it had been written into the statement itself.
  for (const auto& sql : log->take()) {
    EXPECT_EQ(sql.find("DROP TABLE profile_entries"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("id'"), std::string::npos) << sql;
  }
}

TEST(AppDatabaseTest, UpdatesWriteOnlyThePresentColumnsOfTheMatchingRows) {
  DatabaseDirectory dir;
  auto db = dir.open();
  // Both rows start out active and a has a url, so the update below can go wrong in two visible
  // ways: by touching b as well, or by clearing columns of a that the companion leaves out.
  auto a = profile("a", "A", true);
  a.url = "https://a.example";
  await(db->insert(db->profileEntries, a));
  await(db->insert(db->profileEntries, profile("b", "B", true)));
  await(db->insert(db->appNotifications, notification("n1", NotificationKind::expiryReminder)));
  await(db->insert(db->appNotifications, notification("n2", NotificationKind::expiryReminder)));

  // The result is the number of rows changed, 1 of the 2 in the table.
  EXPECT_EQ(await(db->update(db->profileEntries, ProfileEntriesCompanion{.active = false},
                             db->profileEntries.id.equals("a"))),
            1);
  EXPECT_EQ(await(db->update(db->appNotifications, AppNotificationsCompanion{.seen = true},
                             db->appNotifications.id.equals("n2"))),
            1);
  const auto rows =
      await(db->select(db->profileEntries, {.orderBy = {db->profileEntries.id.asc()}}));
  EXPECT_FALSE(rows[0].active);
  EXPECT_EQ(rows[0].url, "https://a.example");
  EXPECT_EQ(rows[0].name, "A");
  EXPECT_TRUE(rows[1].active);
  const auto notes =
      await(db->select(db->appNotifications, {.orderBy = {db->appNotifications.id.asc()}}));
  EXPECT_FALSE(notes[0].seen);
  EXPECT_TRUE(notes[1].seen);
  EXPECT_FALSE(notes[1].dismissed);
  EXPECT_EQ(notes[1].createdAt, kUpdated);

  // Conditions, orders and limits as the data sources use them.
  EXPECT_EQ(await(db->count(db->profileEntries, db->profileEntries.active.equals(true))), 1);
  // Both notifications have the same createdAt, so the second sort key decides: descending by id
  // puts n2 first, and the limit of 1 cuts off n1.
  const auto newest = await(db->select(
      db->appNotifications,
      {.where = db->appNotifications.dismissed.equals(false),
       .orderBy = {db->appNotifications.createdAt.desc(), db->appNotifications.id.desc()},
       .limit = 1}));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].id, "n2");
  EXPECT_EQ(await(db->count(db->appNotifications,
                            db->appNotifications.createdAt.lessOrEqual(kUpdated.toLocalTime()))),
            2);  // date-times compare as instants, whatever their zone
  // selectSingle demands exactly one row and reports how many it found; it does not quietly take
  // the first.
  EXPECT_EQ(errorOf(db->selectSingle(db->appNotifications)),
            "Expected exactly one result, but found 2");
}

// ---- watched queries and transactions -------------------------------------------------------

TEST(AppDatabaseTest, WatchedQueriesRunAgainAfterEachWrite) {
  DatabaseDirectory dir;
  auto db = dir.open();
  Deliveries<std::vector<ProfileEntry>> all;
  Deliveries<std::int64_t> count;
  Deliveries<std::optional<ProfileEntry>> active;
  Deliveries<std::int64_t> notifications;
  // Four watches with different interests: all rows, a count, one filtered row, and a count on the
  // other table. Each delivers its current result once on its own, so the sizes checked below
  // include that first delivery.
  all.listen(db->watch(db->profileEntries));
  count.listen(db->watchCount(db->profileEntries));
  active.listen(db->watchSingleOrNull(
      db->profileEntries, {.where = db->profileEntries.active.equals(true), .limit = 1}));
  notifications.listen(db->watchCount(db->appNotifications));
  ASSERT_TRUE(
      spinUntil([&] { return active.values.size() == 1 && notifications.values.size() == 1; }));
  EXPECT_EQ(active.values.back(), std::nullopt);
  EXPECT_EQ(count.values.back(), 0);

  await(db->insert(db->profileEntries, profile("a", "A", true)));
  ASSERT_TRUE(spinUntil([&] { return all.values.size() == 2 && count.values.size() == 2; }));
  ASSERT_TRUE(spinUntil([&] { return active.values.size() == 2; }));
  EXPECT_EQ(all.values.back().size(), 1u);
  EXPECT_EQ(count.values.back(), 1);
  EXPECT_EQ(active.values.back()->id, "a");

  // A DELETE without a condition bypasses SQLite's update hook; it is reported all the same.
  await(db->deleteWhere(db->profileEntries));
  ASSERT_TRUE(spinUntil([&] { return count.values.size() == 3; }));
  EXPECT_EQ(count.values.back(), 0);
  // That nothing arrives can't be waited for, so the test allows 50 ms for a stray delivery before
  // it checks that the notification count still has just its first one.
  spinFor(50ms);
  EXPECT_EQ(notifications.values.size(), 1u);  // another table's writes do not wake it

  count.subscription.cancel();
  await(db->insert(db->profileEntries, profile("b", "B")));
  // The fourth delivery follows from the first result, the insert of a, the delete and the insert
  // of b. Once it has arrived the write has been reported, so the cancelled count staying at 3 is
  // meaningful.
  ASSERT_TRUE(spinUntil([&] { return all.values.size() == 4; }));
  spinFor(50ms);
  EXPECT_EQ(count.values.size(), 3u);
}

TEST(AppDatabaseTest, ATransactionReportsItsWritesOnceAfterCommit) {
  DatabaseDirectory dir;
  auto db = dir.open();
  Deliveries<std::vector<ProfileEntry>> first;
  Deliveries<std::int64_t> second;
  first.listen(db->watch(db->profileEntries));
  second.listen(db->watchCount(db->profileEntries));
  // Both watches must have their first result before the transaction begins, otherwise seenInside
  // could not be compared with a fixed number.
  ASSERT_TRUE(spinUntil([&] { return first.values.size() == 1 && second.values.size() == 1; }));

  std::size_t seenInside = 0;
  const auto result = await(db->transaction([&](DatabaseExecutor& tx) -> QCoro::Task<std::string> {
    co_await tx.insert(db->profileEntries, profile("a", "A"));
    co_await tx.insert(db->profileEntries, profile("b", "B"));
    co_await tx.update(db->profileEntries, ProfileEntriesCompanion{.active = true},
                       db->profileEntries.id.equals("a"));
    // Suspending hands control back to the event loop while the transaction is still open, so a
    // notification sent too early would be delivered now and counted on the next line. The
    // expected 2 is one first delivery for each of the two watches.
    co_await QCoro::sleepFor(50ms);
    seenInside = first.values.size() + second.values.size();
    co_return "done";
  }));
  EXPECT_EQ(result, "done");
  EXPECT_EQ(seenInside, 2u);  // nothing before the commit
  ASSERT_TRUE(spinUntil([&] { return first.values.size() == 2 && second.values.size() == 2; }));
  // Two inserts and an update make three writes, yet each watch gains one delivery. The extra wait
  // would reveal a further one per write.
  spinFor(100ms);
  EXPECT_EQ(first.values.size(), 2u);
  EXPECT_EQ(second.values.size(), 2u);
  EXPECT_EQ(second.values.back(), 2);
}

TEST(AppDatabaseTest, AFailedTransactionLeavesNoRowAndNotifiesNobody) {
  DatabaseDirectory dir;
  auto db = dir.open();
  Deliveries<std::int64_t> count;
  count.listen(db->watchCount(db->profileEntries));
  ASSERT_TRUE(spinUntil([&] { return count.values.size() == 1; }));

  // The two transactions fail in different ways: this one on a statement that SQLite rejects, the
  // next on an exception thrown by the body itself. Both must undo the insert that had already
  // succeeded and pass the original error on to the caller.
  EXPECT_EQ(errorOf(db->transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
              co_await tx.insert(db->profileEntries, profile("a", "A"));
              co_await tx.insert(db->profileEntries, profile("a", "again"));  // duplicate id
            })),
            "UNIQUE constraint failed: profile_entries.id");
  EXPECT_EQ(errorOf(db->transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
              co_await tx.insert(db->profileEntries, profile("b", "B"));
              throw std::runtime_error("changed my mind");
            })),
            "changed my mind");
  EXPECT_EQ(await(db->count(db->profileEntries)), 0);
  spinFor(100ms);
  // Still just the first delivery: writes that were rolled back are discarded and not reported as
  // a change.
  EXPECT_EQ(count.values.size(), 1u);
}

TEST(AppDatabaseTest, ANestedTransactionIsASavepointOfTheOuterOne) {
  DatabaseDirectory dir;
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  std::string innerError;
  await(db->transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
    co_await tx.insert(db->profileEntries, profile("a", "A"));
    try {
      // The exception ends the inner transaction and is caught inside the outer body, so the outer
      // one carries on and still commits a and c. Left uncaught, it would roll back the whole
      // transaction.
      co_await tx.transaction([&](DatabaseExecutor& inner) -> QCoro::Task<void> {
        co_await inner.insert(db->profileEntries, profile("b", "B"));
        throw std::runtime_error("inner failed");
      });
    } catch (const std::exception& error) {
      innerError = error.what();
    }
    co_await tx.transaction([&](DatabaseExecutor& inner) -> QCoro::Task<void> {
      co_await inner.insert(db->profileEntries, profile("c", "C"));
    });
  }));
  EXPECT_EQ(innerError, "inner failed");
  const auto rows =
      await(db->select(db->profileEntries, {.orderBy = {db->profileEntries.id.asc()}}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, "a");
  EXPECT_EQ(rows[1].id, "c");
  std::vector<std::string> control;
  // Keeps the statements that control the transaction. The schema statements have to be filtered
  // out too, because the transaction is the first use of this database and so also opens it.
  for (const auto& sql : log->take())
    if (!sql.starts_with("INSERT") && !sql.starts_with("SELECT") && !sql.starts_with("CREATE") &&
        !sql.starts_with("PRAGMA"))
      control.push_back(sql);
  // ROLLBACK TO undoes the work but leaves the savepoint in place, so a RELEASE has to follow it.
  // The second nested transaction has the same depth as the first but is named s3, so the number
  // does not stand for the depth.
  EXPECT_EQ(control, (std::vector<std::string>{"BEGIN", R"(SAVEPOINT "s2")", R"(ROLLBACK TO "s2")",
                                               R"(RELEASE "s2")", R"(SAVEPOINT "s3")",
                                               R"(RELEASE "s3")", "COMMIT"}));
}

TEST(AppDatabaseTest, StatementsFromOutsideWaitForTheTransaction) {
  DatabaseDirectory dir;
  auto db = dir.open();
  await(db->count(db->profileEntries));
  std::vector<std::string> events;
  bool committed = false;
  // The lambda must stay in a named variable: its captures live in the lambda object and not in
  // the coroutine, which goes on using them after it has been suspended. The same holds for count
  // below.
  auto run = [&]() -> QCoro::Task<void> {
    co_await db->transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
      co_await tx.insert(db->profileEntries, profile("a", "A"));
      events.push_back("first insert");
      co_await QCoro::sleepFor(100ms);
      co_await tx.insert(db->profileEntries, profile("b", "B"));
      events.push_back("second insert");
    });
    committed = true;
  };
  auto transaction = run();
  // Waits until the transaction has begun and made its first insert. The outside count is then
  // started during its 100 ms sleep, when just one of the two rows is written.
  ASSERT_TRUE(spinUntil([&] { return !events.empty(); }));
  std::optional<std::int64_t> outside;
  auto count = [&]() -> QCoro::Task<void> {
    outside = co_await db->count(db->profileEntries);
    events.push_back("outside count");
  };
  auto counting = count();
  ASSERT_TRUE(spinUntil([&] { return committed && outside.has_value(); }));
  // The order shows that the count was held back and not run in the gap between the inserts.
  // Running it there would have put it second in the list.
  EXPECT_EQ(events, (std::vector<std::string>{"first insert", "second insert", "outside count"}));
  EXPECT_EQ(outside, 2);  // it saw the committed state, never half of it
}

TEST(AppDatabaseTest, ClosingFailsTheStatementsThatCanNoLongerRun) {
  DatabaseDirectory dir;
  auto db = dir.open();
  const ProfileEntriesTable table;  // outlives the database in the coroutines below
  Deliveries<std::int64_t> watched;
  watched.listen(db->watchCount(table));
  ASSERT_TRUE(spinUntil([&] { return watched.values.size() == 1; }));

  bool inserted = false;
  std::optional<std::string> transactionError;
  auto write = [&]() -> QCoro::Task<void> {
    try {
      co_await db->transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(table, profile("a", "A"));
        inserted = true;
        co_await QCoro::sleepFor(50ms);  // the database is closed meanwhile
        co_await tx.insert(table, profile("b", "B"));
      });
    } catch (const std::exception& error) {
      transactionError = error.what();
    }
  };
  auto writing = write();
  // Closing has to happen while the transaction sleeps between its two inserts, so the test waits
  // for the first of them.
  ASSERT_TRUE(spinUntil([&] { return inserted; }));
  std::optional<std::string> outsideError;
  auto count = [&](DatabaseExecutor& executor) -> QCoro::Task<void> {
    try {
      co_await executor.count(table);
    } catch (const std::exception& error) {
      outsideError = error.what();
    }
  };
  // Started while the transaction is still open, so the count has to wait. The reference to the
  // database is used just to start the count; after the reset below it dangles, so the coroutine
  // must not touch executor once it resumes.
  auto counting = count(*db);
  db.reset();
  // Neither coroutine may be left hanging: the waiting count and the suspended transaction both
  // have to finish, each with an error, although the database object is gone. Both refer to locals
  // of this test, so it can't end before they do.
  ASSERT_TRUE(spinUntil([&] { return transactionError && outsideError; }));
  EXPECT_EQ(*outsideError, "the database is closed");
  EXPECT_EQ(*transactionError, "the database is closed");
  watched.subscription.cancel();
  // The first insert had succeeded inside the transaction. A new database on the same file finds
  // no row.
  EXPECT_EQ(await(dir.open()->count(table)), 0);  // the open transaction was rolled back
}

// ---- records ----------------------------------------------------------------------------------

TEST(AppDatabaseTest, RowsAndCompanionsPrintCompareAndSerialise) {
  const std::string absent = "Value.absent()";
  std::string expected = "ProfileEntriesCompanion(id: Value(p1)";
  // The loop appends the remaining fields in the order in which they are printed, each as absent,
  // since the companion sets nothing but id. A new column needs its name added here at the
  // matching place.
  for (auto name : {"type",
                    "active",
                    "name",
                    "url",
                    "lastUpdate",
                    "updateInterval",
                    "upload",
                    "download",
                    "total",
                    "expire",
                    "refillDate",
                    "webPageUrl",
                    "supportUrl",
                    "populatedHeaders",
                    "profileOverride",
                    "userOverride",
                    "sourceToken",
                    "fallbackUrl",
                    "fallbackSourceToken",
                    "rowid"})
    expected += std::string(", ") + name + ": " + absent;
  EXPECT_EQ(textOf(ProfileEntriesCompanion{.id = "p1"}), expected + ")");
  // thresholdValue is set to null explicitly and prints as Value(null), unlike the fields that
  // were left out and print as Value.absent().
  EXPECT_EQ(textOf(AppNotificationsCompanion{.kind = NotificationKind::accountUnavailable,
                                             .thresholdValue = std::nullopt}),
            "AppNotificationsCompanion(id: Value.absent(), kind: "
            "Value(NotificationKind.accountUnavailable), thresholdValue: Value(null), createdAt: "
            "Value.absent(), seen: Value.absent(), dismissed: Value.absent(), rowid: "
            "Value.absent())");

  const AppNotificationEntry entry{.id = "n",
                                   .kind = NotificationKind::expiryReminder,
                                   .thresholdValue = 3,
                                   .createdAt = kUpdated,
                                   .seen = true,
                                   .dismissed = false};
  EXPECT_EQ(textOf(entry),
            "AppNotificationEntry(id: n, kind: NotificationKind.expiryReminder, thresholdValue: 3, "
            "createdAt: 2025-03-04T05:06:07.890Z, seen: true, dismissed: false)");
  // In JSON the date is a number, the milliseconds since the epoch, while the printed text above
  // uses the ISO form. Enumerations appear as the bare name without their type.
  EXPECT_EQ(toJson(entry).dump(),
            R"({"id":"n","kind":"expiryReminder","thresholdValue":3,"createdAt":1741064767890,)"
            R"("seen":true,"dismissed":false})");
  auto other = entry;
  other.seen = false;
  EXPECT_NE(entry, other);
  EXPECT_EQ(hashOf(entry), hashOf(AppNotificationEntry(entry)));

  const ProfileEntry row{
      .id = "p", .type = ProfileType::local, .name = "N", .lastUpdate = kUpdated};
  EXPECT_EQ(toJson(row)["type"], "local");
  EXPECT_EQ(toJson(row)["lastUpdate"], 1741064767890);
  EXPECT_TRUE(
      textOf(row).starts_with("ProfileEntry(id: p, type: ProfileType.local, active: false, "
                              "name: N, url: null, lastUpdate: 2025-03-04T05:06:07.890Z"));
  EXPECT_EQ(ProfileEntriesTable{}, ProfileEntriesTable{});
  // One id comes from a literal and the other from a std::string; the hash must depend on the text
  // and not on how the value was made.
  EXPECT_EQ(hashOf(ProfileEntriesCompanion{.id = "p1"}),
            hashOf(ProfileEntriesCompanion{.id = std::string("p1")}));
  // A url set to null and a url left out must differ, because in an update the first clears the
  // column and the second leaves it alone.
  EXPECT_NE(ProfileEntriesCompanion{.url = std::nullopt}, ProfileEntriesCompanion{});

  // A query that prefixes its columns with the table name reads the same row.
  const SqlRow prefixed(std::make_shared<std::vector<std::string>>(std::vector<std::string>{
                            "app_notifications.id", "app_notifications.kind",
                            "app_notifications.threshold_value", "app_notifications.created_at",
                            "app_notifications.seen", "app_notifications.dismissed", "id"}),
                        {std::string("n"), std::string("expiryReminder"), std::int64_t{3},
                         std::string("2025-03-04T05:06:07.890Z"), std::int64_t{1}, std::int64_t{0},
                         std::string("other")});
  // The last column is a bare id holding "other". Given the table name, mapRow has to pick
  // app_notifications.id, with the value n; falling back to the bare name would yield a different
  // entry.
  EXPECT_EQ(AppNotificationsTable::mapRow(prefixed, "app_notifications"), entry);
}

}  // namespace
}  // namespace vesk::foundation
