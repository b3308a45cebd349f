#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "captured_log.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "preferences/preferences_providers.h"

namespace vesk::foundation {
namespace {

using testing::await;
using testing::CapturedLog;

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class PreferencesTest : public ::testing::Test {
 protected:
  QString path() const { return QDir(dir.path()).filePath(kPreferencesFileName); }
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
  writeFile(path(), "{\"silent_start\": tru");
  auto c = container();
  auto store = await(c->future(sharedPreferencesProvider));
  EXPECT_TRUE(store->keys().empty());
  EXPECT_EQ(log.lines(LogLevel::error),
            std::vector<std::string>{"preferences: error initializing preferences"});
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_TRUE(await(store->setBool("silent_start", true)));
  EXPECT_EQ(readFile(path()), "{\"silent_start\":true}");
}

TEST_F(PreferencesTest, ValuesSurviveAReopenWithTheirTypes) {
  auto store = SharedPreferences::open(path());
  await(store->setString("locale", "fa"));
  await(store->setInt("preferences_version", 7));
  await(store->setDouble("ratio", 2.0));
  await(store->setBool("silent_start", false));
  auto again = SharedPreferences::open(path());
  EXPECT_EQ(again->getString("locale"), "fa");
  EXPECT_EQ(again->getInt("preferences_version"), 7);
  EXPECT_EQ(again->getDouble("ratio"), 2.0);
  EXPECT_EQ(again->getBool("silent_start"), false);
  EXPECT_THROW(again->getInt("locale"), PreferenceTypeError);
}

TEST_F(PreferencesTest, AFailedWriteLeavesTheOldFileWholeAndTheValueUnchanged) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setString("locale", "en")));
  const auto before = readFile(path());
  // A file-size limit below the new content makes the write fail midway, even for root.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tiny = saved;
  tiny.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &tiny);
  const bool written = await(store->setString("locale", "a much longer value"));
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(written);
  EXPECT_EQ(store->getString("locale"), "en");
  EXPECT_EQ(readFile(path()), before);
}

// Runs `body` while no file may grow past one byte, so every write of the store fails midway.
template <class Body>
void withWritesFailing(Body body) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tiny = saved;
  tiny.rlim_cur = 1;
  setrlimit(RLIMIT_FSIZE, &tiny);
  body();
  setrlimit(RLIMIT_FSIZE, &saved);
}

TEST_F(PreferencesTest, AChangeToTheValueHeldWritesNothing) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setString("locale", "fa")));
  writeFile(path(), "{\"marker\":true}");
  EXPECT_TRUE(await(store->setString("locale", "fa")));
  EXPECT_TRUE(await(store->remove("absent")));
  EXPECT_EQ(readFile(path()), "{\"marker\":true}");
  EXPECT_TRUE(await(store->setString("locale", "en")));
  EXPECT_EQ(readFile(path()), "{\"locale\":\"en\"}");
}

TEST_F(PreferencesTest, AfterFailedChangesTheStoreHoldsWhatTheFileHolds) {
  auto store = SharedPreferences::open(path());
  ASSERT_TRUE(await(store->setString("locale", "en")));
  ASSERT_TRUE(await(store->setInt("mtu", 9000)));
  const auto before = readFile(path());
  std::vector<bool> answers;
  withWritesFailing([&] {
    answers.push_back(await(store->setString("locale", "a much longer value")));
    answers.push_back(await(store->setInt("mtu", 1400)));
    answers.push_back(await(store->remove("mtu")));
    answers.push_back(await(store->clear()));
  });
  EXPECT_EQ(answers, std::vector<bool>(4, false));
  EXPECT_EQ(readFile(path()), before);
  EXPECT_EQ(store->getString("locale"), "en");
  EXPECT_EQ(store->getInt("mtu"), 9000);
  // A later write carries none of the failed values.
  ASSERT_TRUE(await(store->setBool("silent_start", true)));
  auto again = SharedPreferences::open(path());
  EXPECT_EQ(again->getString("locale"), "en");
  EXPECT_EQ(again->getInt("mtu"), 9000);
}

TEST_F(PreferencesTest, WrongTypeReadsAsTheDefaultWithOneWarningPerRead) {
  auto store = SharedPreferences::open(path());
  await(store->setString("mtu", "large"));
  PreferenceEntry<int> entry{.store = store, .key = "mtu", .defaultValue = 9000};
  EXPECT_EQ(readPreference(entry), 9000);
  EXPECT_EQ(readPreference(entry), 9000);
  const auto warnings = log.lines(LogLevel::warning);
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_EQ(warnings[0].rfind("PreferenceEntry<int, int>: error getting preference[mtu]: ", 0), 0);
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
  await(store->setString("log-level", "verbose"));  // a name that maps to nothing
  EXPECT_EQ(readPreference(entry), LogLevel::warning);
}

TEST_F(PreferencesTest, NotifierUpdatesOnlyAfterAConfirmedWriteAndResetsToTheDefault) {
  auto c = container();
  await(c->future(sharedPreferencesProvider));
  const auto& provider =
      preferenceProvider<int>("mtu", 9000, {.validator = [](const int& v) { return v >= 1000; }});
  EXPECT_EQ(&provider, &preferenceProvider<int>("mtu", 1));
  auto notifier = c->notifier(provider);
  EXPECT_EQ(c->read(provider), 9000);
  await(notifier->updatePreference(1400));
  EXPECT_EQ(c->read(provider), 1400);
  await(notifier->updatePreference(10));  // refused by the validator
  EXPECT_EQ(c->read(provider), 1400);
  await(notifier->resetPreference());
  EXPECT_EQ(c->read(provider), 9000);
  log.clear();
  await(notifier->resetPreference());  // absent key: nothing to say
  EXPECT_TRUE(log.lines(LogLevel::warning).empty());
  EXPECT_EQ(c->read(provider), 9000);
}

TEST_F(PreferencesTest, DebugModeDefaultsOnlyInDev) {
  auto c = container();
  await(c->future(sharedPreferencesProvider));
  EXPECT_FALSE(c->read(debugModeNotifierProvider));
  ProviderContainer dev(
      {appDirectoriesProvider.overrideWithValue(AppDirectories{dir.path(), dir.path(), dir.path()}),
       environmentProvider.overrideWithValue(Environment::dev)});
  await(dev.future(sharedPreferencesProvider));
  EXPECT_TRUE(dev.read(debugModeNotifierProvider));
}

}  // namespace
}  // namespace vesk::foundation
