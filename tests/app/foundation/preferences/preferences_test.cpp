/*
 * Checks the preferences store, which keeps values in memory and writes them to one JSON file, and
 * the typed entries and providers built on it. A change shows in memory at once, while its task
 * answers true or false after the file has been written; tests make writes fail by limiting the
 * file size. Some tests open SharedPreferences directly, others go through a ProviderContainer
 * whose directories point at a temporary folder. Those await the store's provider before they read
 * anything that depends on it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "captured_log.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "file_size_limit.h"
#include "preferences/preferences_providers.h"

namespace vesk::foundation {
namespace {

using testing::await;
using testing::CapturedLog;
using testing::FileSizeLimit;

// A missing file and an empty one both read as no bytes, which lets a test poll for the first
// content.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // In a helper a failed ASSERT leaves only the helper; the test is marked as failed but runs on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class PreferencesTest : public ::testing::Test {
 protected:
  QString path() const { return QDir(dir.path()).filePath(kPreferencesFileName); }
  // All three directories are the temporary folder, so the provider opens the same file as path().
  // The container is on the heap so that a test can dispose of it midway with reset().
  std::unique_ptr<ProviderContainer> container() {
    return std::make_unique<ProviderContainer>(
        std::vector<Override>{appDirectoriesProvider.overrideWithValue(
                                  AppDirectories{dir.path(), dir.path(), dir.path()}),
                              environmentProvider.overrideWithValue(Environment::prod)});
  }
  QTemporaryDir dir;
  CapturedLog log;
};

TEST_F(PreferencesTest, DamagedFileIsLoggedDeletedAndReplacedByAnEmptyStore) {
  // The text breaks off inside the word true, so it cannot be parsed.
  writeFile(path(), "{\"silent_start\": tru");
  auto c = container();
  auto store = await(c->future(sharedPreferencesProvider));
  EXPECT_TRUE(store->keys().empty());
  EXPECT_EQ(log.lines(LogLevel::error),
            std::vector<std::string>{"preferences: error initializing preferences"});
  // The damaged file is removed straight away, not when the next write comes; that write then
  // creates a new one.
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_TRUE(await(store->setBool("silent_start", true)));
  EXPECT_EQ(readFile(path()), "{\"silent_start\":true}");
}

TEST_F(PreferencesTest, ValuesSurviveAReopenWithTheirTypes) {
  auto store = SharedPreferences::open(path());
  await(store->setString("locale", "fa"));
  await(store->setInt("preferences_version", 7));
  // A whole-valued double is the case where the file could lose the type, if 2.0 were written like
  // the integer 2.
  await(store->setDouble("ratio", 2.0));
  await(store->setBool("silent_start", false));
  auto again = SharedPreferences::open(path());
  EXPECT_EQ(again->getString("locale"), "fa");
  EXPECT_EQ(again->getInt("preferences_version"), 7);
  EXPECT_EQ(again->getDouble("ratio"), 2.0);
  EXPECT_EQ(again->getBool("silent_start"), false);
  // A value of another type is reported by an exception; the text is not converted.
  EXPECT_THROW(again->getInt("locale"), PreferenceTypeError);
}

TEST_F(PreferencesTest, AFailedWriteLeavesTheOldFileWholeAndTheValueUnchanged) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setString("locale", "en")));
  const auto before = readFile(path());
  bool written = true;
  {
    // A file-size limit below the new content makes the write fail midway.
    const FileSizeLimit limit(8);
    written = await(store->setString("locale", "a much longer value"));
  }
  // The store reports a failed write by answering false and keeping a text in lastWriteError; the
  // await does not throw.
  EXPECT_FALSE(written);
  EXPECT_EQ(store->getString("locale"), "en");
  EXPECT_EQ(readFile(path()), before);
  EXPECT_FALSE(store->lastWriteError().isEmpty());
}

TEST_F(PreferencesTest, ChangesAnswerOnceWrittenOffTheUiThreadAndInTheirOrder) {
  auto store = SharedPreferences::open(path());
  // All 200 tasks are kept and awaited only after the loop, so that many writes are under way
  // together.
  std::vector<QCoro::Task<bool>> writes;
  for (int i = 0; i < 200; ++i) {
    writes.push_back(store->setInt("count", i));
    // Memory has the value at once; the file is written elsewhere, so the call returns first.
    EXPECT_EQ(store->getInt("count"), i);
  }
  // Nothing has run the event loop since the calls, so the last one cannot have been answered yet.
  EXPECT_FALSE(writes.back().isReady());
  for (auto& write : writes) EXPECT_TRUE(await(std::move(write)));
  // The file must end with the last value set; a write finishing out of turn would leave an older
  // count.
  EXPECT_EQ(readFile(path()), R"({"count":199})");
  EXPECT_EQ(SharedPreferences::open(path())->getInt("count"), 199);
}

TEST_F(PreferencesTest, FailedChangesAreUndoneInMemoryAsTheFileHasThem) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setInt("mtu", 1400)));
  ASSERT_TRUE(await(store->setString("locale", "en")));
  const auto before = readFile(path());
  {
    const FileSizeLimit limit(4);
    // Two changes of one key in flight: the first failing hands its undo to the second.
    auto first = store->setInt("mtu", 1500);
    // The value to go back to is 1400, the last one the file holds. If this change kept the 1500
    // it found in memory as its undo, the failure of both would leave 1500 behind.
    auto second = store->setInt("mtu", 9000);
    auto removal = store->remove("locale");
    auto added = store->setBool("silent_start", true);
    EXPECT_EQ(store->getInt("mtu"), 9000);
    EXPECT_FALSE(store->containsKey("locale"));
    EXPECT_FALSE(await(std::move(first)));
    EXPECT_FALSE(await(std::move(second)));
    EXPECT_FALSE(await(std::move(removal)));
    EXPECT_FALSE(await(std::move(added)));
  }
  EXPECT_EQ(store->getInt("mtu"), 1400);
  EXPECT_EQ(store->getString("locale"), "en");
  EXPECT_FALSE(store->containsKey("silent_start"));
  EXPECT_EQ(readFile(path()), before);
  // The next write holds only what memory holds.
  ASSERT_TRUE(await(store->setInt("mtu", 1280)));
  // Keys are written in sorted order, so locale comes first although mtu was set before it.
  EXPECT_EQ(readFile(path()), R"({"locale":"en","mtu":1280})");
}

// A new start or the quit disposes of the container while a write is on its way: the write still
// reaches the file, but whoever waited for it went with the container and is not woken.
TEST_F(PreferencesTest, WritesOfADisposedStoreFinishWithoutWakingAnyone) {
  auto c = container();
  auto store = await(c->future(sharedPreferencesProvider));
  auto write = store->setString("locale", "fa");
  // The test still holds the store itself, so only the container and what belongs to it go away
  // here.
  c.reset();
  // The task will never answer, so the test watches the file instead of awaiting.
  ASSERT_TRUE(testing::spinUntil([&] { return !readFile(path()).isEmpty(); }));
  // Gives a mistaken wake-up time to arrive before the check that the task is still not ready.
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(write.isReady());
  EXPECT_EQ(readFile(path()), R"({"locale":"fa"})");
}

TEST_F(PreferencesTest, AClearThatCannotBeWrittenStillClearsMemory) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setString("locale", "en")));
  ASSERT_TRUE(await(store->setBool("silent_start", true)));
  const auto before = readFile(path());
  {
    const FileSizeLimit limit(1);
    // A failed clear is not undone in memory, unlike a failed set or remove. The file keeps the
    // old values until the next successful write replaces them.
    EXPECT_FALSE(await(store->clear()));
  }
  EXPECT_TRUE(store->keys().empty());
  EXPECT_EQ(readFile(path()), before);
  // What is written next follows the clear.
  ASSERT_TRUE(await(store->setInt("preferences_version", 7)));
  EXPECT_EQ(readFile(path()), R"({"preferences_version":7})");
}

TEST_F(PreferencesTest, EachWriteHasATemporaryFileOfItsOwn) {
  // Another writer's temporary file under the name every writer once shared, and leftovers of
  // killed writes: an old one goes with the first write, a fresh one may still be in use.
  QDir().mkpath(path() + ".tmp");
  writeFile(path() + ".5c1d2e.tmp", "{\"old\":");
  writeFile(path() + ".77aa01.tmp", "{\"fresh\":");
  {
    QFile old(path() + ".5c1d2e.tmp");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // Sets the modification time two minutes back, so this leftover counts as old while the other,
    // just written, counts as fresh.
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-120),
                                QFileDevice::FileModificationTime));
  }
  auto store = SharedPreferences::open(path());
  EXPECT_TRUE(await(store->setString("locale", "fa")));
  EXPECT_EQ(readFile(path()), R"({"locale":"fa"})");
  EXPECT_FALSE(QFile::exists(path() + ".5c1d2e.tmp"));
  EXPECT_TRUE(QFile::exists(path() + ".77aa01.tmp"));
  // QDir::Files leaves the directory out of the list. Only the fresh leftover remains, so the
  // write has also removed its own temporary file.
  EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files),
            QStringList{kPreferencesFileName + QString(".77aa01.tmp")});
}

TEST_F(PreferencesTest, ANestedOrOddFileIsDamagedAndReadInLinearTime) {
  // Nesting a million deep is refused where it opens, without recursion.
  const std::string deep =
      R"({"a":)" + std::string(1'000'000, '[') + "1" + std::string(1'000'000, ']') + "}";
  // A valid file is one flat object. Nested objects, lists of anything but texts, null, another
  // top-level type, trailing text and text that breaks off are all refused.
  const std::vector<std::string> damaged{
      deep,           R"({"a":{"b":1}})", R"({"a":[1]})", R"({"a":null})",
      R"([{"a":1}])", R"("text")",        R"({"a":1} x)", R"({"a":)",
  };
  for (const auto& text : damaged) {
    // The message shows the first 40 characters only, since the deep text has two million.
    EXPECT_THROW(parsePreferenceFile(text), PreferenceFileError) << text.substr(0, 40);
  }
  // The same text is read once more through the provider, which must recover with an empty store
  // instead of throwing.
  writeFile(path(), QByteArray::fromStdString(deep));
  auto c = container();
  auto store = await(c->future(sharedPreferencesProvider));
  EXPECT_TRUE(store->keys().empty());
  EXPECT_EQ(log.lines(LogLevel::error),
            std::vector<std::string>{"preferences: error initializing preferences"});
  // Whole numbers past 64 bits are kept as numbers; a key given twice keeps its last value.
  const auto values =
      parsePreferenceFile(R"({"big":18446744073709551616,"k":"a","k":"b","l":["x","y"]})");
  // The number is 2 to the power of 64, one more than an unsigned 64-bit integer can hold; as a
  // power of two it is exact as a double.
  EXPECT_EQ(values.at("big"), PreferenceValue(18446744073709551616.0));
  EXPECT_EQ(values.at("k"), PreferenceValue(std::string("b")));
  EXPECT_EQ(values.at("l"), PreferenceValue(std::vector<std::string>{"x", "y"}));
}

TEST_F(PreferencesTest, AChangeToTheValueHeldWritesNothing) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setString("locale", "fa")));
  // The file is changed without the store knowing. If the marker is still there afterwards,
  // setting an equal value and removing an absent key wrote nothing.
  writeFile(path(), "{\"marker\":true}");
  EXPECT_TRUE(await(store->setString("locale", "fa")));
  EXPECT_TRUE(await(store->remove("absent")));
  EXPECT_EQ(readFile(path()), "{\"marker\":true}");
  EXPECT_TRUE(await(store->setString("locale", "en")));
  // A real change writes the whole of memory, so the marker disappears; the store does not merge
  // in what it finds in the file.
  EXPECT_EQ(readFile(path()), "{\"locale\":\"en\"}");
}

TEST_F(PreferencesTest, WrongTypeReadsAsTheDefaultWithOneWarningPerRead) {
  auto store = SharedPreferences::open(path());
  await(store->setString("mtu", "large"));
  PreferenceEntry<int> entry{.store = store, .key = "mtu", .defaultValue = 9000};
  EXPECT_EQ(readPreference(entry), 9000);
  // The second read warns again, so the fallback is not remembered between reads.
  EXPECT_EQ(readPreference(entry), 9000);
  const auto warnings = log.lines(LogLevel::warning);
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_EQ(warnings[0].rfind("PreferenceEntry<int, int>: error getting preference[mtu]: ", 0), 0);
}

TEST_F(PreferencesTest, AnIntegerOutsideItsTypeIsAWrongType) {
  auto store = SharedPreferences::open(path());
  PreferenceEntry<int> entry{.store = store, .key = "mtu", .defaultValue = 9000};
  // 4294968696 is 2 to the power of 32 plus 1400, so cutting it to 32 bits would give a believable
  // mtu of 1400. The next two lie just outside the range of int, at 2147483647 + 1 and -2147483648
  // - 1.
  for (const std::int64_t stored :
       {std::int64_t{4294968696}, std::int64_t{2147483648}, std::int64_t{-2147483649},
        std::int64_t{-9223372036854775807}}) {
    // Emptied for each value, so that exactly one warning can be expected per read.
    log.clear();
    ASSERT_TRUE(await(store->setInt("mtu", stored)));
    EXPECT_EQ(readPreference(entry), 9000) << stored;
    const auto warnings = log.lines(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0],
              "PreferenceEntry<int, int>: error getting preference[mtu]: the stored int " +
                  std::to_string(stored) + " does not fit type 'int'");
  }
  // The largest int itself is accepted, and the number refused above is fine once the entry's type
  // is 64 bits wide.
  ASSERT_TRUE(await(store->setInt("mtu", 2147483647)));
  EXPECT_EQ(readPreference(entry), 2147483647);
  PreferenceEntry<std::int64_t> wide{.store = store, .key = "size", .defaultValue = 0};
  ASSERT_TRUE(await(store->setInt("size", 4294968696)));
  EXPECT_EQ(readPreference(wide), 4294968696);
}

TEST_F(PreferencesTest, TextListsAreJoinedWithSemicolons) {
  auto store = SharedPreferences::open(path());
  using List = std::vector<std::string>;
  PreferenceEntry<List> entry{.store = store, .key = "domains", .defaultValue = {"x"}};
  struct Case {
    List written;
    std::string stored;
    List readBack;
  };
  // The joined form does not keep every list apart: an empty list is stored as an empty text and
  // reads back as one empty item, and an item with a semicolon reads back as two. The default
  // {"x"} matches no expected result, so falling back to it would show.
  const std::vector<Case> cases{
      {{"a.com", "b.com"}, "a.com;b.com", {"a.com", "b.com"}},
      {{}, "", {""}},
      {{"a;b"}, "a;b", {"a", "b"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(await(writePreference(entry, c.written)));
    EXPECT_EQ(store->getString("domains"), c.stored);
    EXPECT_EQ(readPreference(entry), c.readBack);
  }
}

TEST_F(PreferencesTest, MappedValuesAndValidatorRejections) {
  auto store = SharedPreferences::open(path());
  // The entry is used as LogLevel but stored as text: mapTo gives the name to write and mapFrom
  // turns it back. The validator is asked before a write, so a refused value never reaches the
  // store.
  PreferenceEntry<LogLevel, std::string> entry{
      .store = store,
      .key = "log-level",
      .defaultValue = LogLevel::warning,
      .mapFrom = [](const std::string& s) { return enumFromName<LogLevel>(s).value(); },
      .mapTo = [](const LogLevel& l) { return enumName(l); },
      .validator = [](const LogLevel& l) { return l != LogLevel::off; }};
  EXPECT_TRUE(await(writePreference(entry, LogLevel::debug)));
  EXPECT_EQ(store->getString("log-level"), "debug");
  EXPECT_EQ(readPreference(entry), LogLevel::debug);
  EXPECT_TRUE(log.contains("updating preference [log-level](LogLevel) to [debug]"));
  EXPECT_FALSE(await(writePreference(entry, LogLevel::off)));
  EXPECT_TRUE(log.contains("invalid value [LogLevel.off] for preference [log-level](LogLevel)"));
  EXPECT_EQ(store->getString("log-level"), "debug");
  // Written through the store itself, since the entry could only write names of real levels.
  // mapFrom fails on this one and the read gives the default.
  await(store->setString("log-level", "verbose"));  // a name that maps to nothing
  EXPECT_EQ(readPreference(entry), LogLevel::warning);
}

TEST_F(PreferencesTest, NotifierUpdatesOnlyAfterAConfirmedWriteAndResetsToTheDefault) {
  auto c = container();
  await(c->future(sharedPreferencesProvider));
  const auto& provider =
      preferenceProvider<int>("mtu", 9000, {.validator = [](const int& v) { return v >= 1000; }});
  // Providers are shared by key: the second call returns the same object, and its default of 1 has
  // no effect, as the read below still gives 9000.
  EXPECT_EQ(&provider, &preferenceProvider<int>("mtu", 1));
  auto notifier = c->notifier(provider);
  EXPECT_EQ(c->read(provider), 9000);
  await(notifier->updatePreference(1400));
  EXPECT_EQ(c->read(provider), 1400);
  await(notifier->updatePreference(10));  // refused by the validator
  // The refused value neither replaces 1400 nor resets it to the default.
  EXPECT_EQ(c->read(provider), 1400);
  await(notifier->resetPreference());
  EXPECT_EQ(c->read(provider), 9000);
  // Drops the warning about the refused value, so that the check below sees only what the second
  // reset logs.
  log.clear();
  await(notifier->resetPreference());  // absent key: nothing to say
  EXPECT_TRUE(log.lines(LogLevel::warning).empty());
  EXPECT_EQ(c->read(provider), 9000);
}

TEST_F(PreferencesTest, DebugModeDefaultsOnlyInDev) {
  auto c = container();
  await(c->future(sharedPreferencesProvider));
  EXPECT_FALSE(c->read(debugModeNotifierProvider));
  // Both containers use the same folder and nothing has been written to it, so the environment
  // alone decides the default.
  ProviderContainer dev(
      {appDirectoriesProvider.overrideWithValue(AppDirectories{dir.path(), dir.path(), dir.path()}),
       environmentProvider.overrideWithValue(Environment::dev)});
  await(dev.future(sharedPreferencesProvider));
  EXPECT_TRUE(dev.read(debugModeNotifierProvider));
}

}  // namespace
}  // namespace vesk::foundation
