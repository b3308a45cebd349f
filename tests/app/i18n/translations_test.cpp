/*
 * Follows the translations provider from the chosen locale to the finished text tree, with table
 * loads the tests can hold back. Each French or Arabic load counts itself and then waits at a
 * gate, so a test can look at the state while a load is under way and decide which one ends first.
 * start builds a container over a preferences file in a temporary folder and records each finished
 * tree the listener is told of; change picks a language and settledOn tells when its tree has
 * arrived. The last test uses the built-in tables instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "async/wait_list.h"
#include "captured_log.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "i18n/locale_preferences.h"
#include "i18n/translations.h"
#include "preferences/preferences_providers.h"
#include "qstring_printer.h"

namespace vesk::i18n {
namespace {

using foundation::AppDirectories;
using foundation::AsyncValue;
using foundation::Override;
using foundation::ProviderContainer;
using foundation::SharedPreferences;
using testing::await;
using testing::CapturedLog;
using testing::spinFor;
using testing::spinUntil;
using Tree = std::shared_ptr<const AppTexts>;
using namespace std::chrono_literals;

// Holds loads back until released.
class Gate {
 public:
  // A gate never closes again: a load that arrives after release passes without waiting. The loop
  // checks the flag again after each wake-up.
  QCoro::Task<void> pass() {
    while (!open_) co_await waiters_.wait();
  }
  void release() {
    // The flag is set before the waiters wake; one that resumed at once would otherwise find the
    // gate shut and wait again.
    open_ = true;
    waiters_.wakeAll();
  }

 private:
  bool open_ = false;
  foundation::WaitList waiters_;
};

std::shared_ptr<const TextTable> table(AppLocale locale, std::vector<RawText> texts) {
  // A table that make refuses becomes an exception with its message, so the helpers below can
  // return the table directly.
  auto made = TextTable::make(locale, texts);
  if (!made) throw std::logic_error(made.error().message);
  return *made;
}

// Partial tables of made-up wording; every other key falls back to English.
std::shared_ptr<const TextTable> frenchTable() {
  return table(AppLocale::fr,
               {{"common.ok", u"D'accord"}, {"pages.about.title", u"\u00c0 propos"}});
}
std::shared_ptr<const TextTable> arabicTable() {
  return table(AppLocale::ar, {{"common.ok", u"\u062d\u0633\u0646\u064b\u0627"}});
}

class TranslationsTest : public ::testing::Test {
 protected:
  TranslationsTest() : units(std::make_shared<TextUnits>()) {
    units->add(AppLocale::fr, [this]() -> QCoro::Task<std::shared_ptr<const TextTable>> {
      // Counted before the gate, so a count of 1 means that the load has begun, not that it has
      // ended.
      ++frenchLoads;
      co_await frenchGate.pass();
      co_return frenchTable();
    });
    units->add(AppLocale::ar, [this]() -> QCoro::Task<std::shared_ptr<const TextTable>> {
      ++arabicLoads;
      co_await arabicGate.pass();
      co_return arabicTable();
    });
  }

 public:
  ~TranslationsTest() override {
    // A load still waiting would hold on to a gate that is about to be destroyed. Opening both
    // gates and turning the event loop lets such loads finish while the members exist; the
    // container goes before that, so they end without it.
    frenchGate.release();
    arabicGate.release();
    c.reset();
    spinFor(10ms);
  }

 protected:
  // A container on an opened store holding `stored` (nothing: follow an English device).
  void start(std::optional<std::string> stored = std::nullopt) {
    const QString file = QDir(dir.path()).filePath(foundation::kPreferencesFileName);
    if (stored) {
      // The write is awaited before the container exists, so the container opens a file that
      // already holds the locale. A failed assertion here leaves only start, not the calling test.
      ASSERT_TRUE(await(SharedPreferences::open(file)->setString("locale", *stored)));
    }
    // A second start in the same test replaces the container, so providers begin afresh on the
    // same folder.
    c = std::make_unique<ProviderContainer>(
        std::vector<Override>{foundation::appDirectoriesProvider.overrideWithValue(
                                  AppDirectories{dir.path(), dir.path(), dir.path()}),
                              deviceLocaleProvider.overrideWithValue(DeviceLocale{"en", {}, "GB"}),
                              textUnitsProvider.overrideWithValue(units)});
    await(c->future(foundation::sharedPreferencesProvider));
    subscription = c->listen(translationsProvider,
                             [this](const AsyncValue<Tree>*, const AsyncValue<Tree>& next) {
                               // While a new table loads, the state still carries the old tree.
                               // Leaving out loading states keeps that tree from being recorded as
                               // a delivery.
                               if (next.hasValue() && !next.isLoading())
                                 delivered.push_back(*next.valueOrNone());
                             });
  }
  AsyncValue<Tree> current() { return c->read(translationsProvider); }
  // The task is handed back without being awaited, so a test can make a second change while the
  // first is unfinished.
  QCoro::Task<void> change(AppLocale locale) {
    return c->notifier(localePreferencesProvider)->changeLocale(locale);
  }
  bool settledOn(AppLocale locale) {
    const auto state = current();
    // The loading check matters when the old tree has the wanted locale already: its value alone
    // would look settled while a load is still running.
    return !state.isLoading() && state.hasValue() && (*state.valueOrNone())->locale() == locale;
  }

  QTemporaryDir dir;
  CapturedLog log;
  std::shared_ptr<TextUnits> units;
  Gate frenchGate;
  Gate arabicGate;
  int frenchLoads = 0;
  int arabicLoads = 0;
  std::unique_ptr<ProviderContainer> c;
  foundation::ProviderSubscription subscription;
  std::vector<Tree> delivered;
};

TEST_F(TranslationsTest, EnglishNeedsNoLoadAndAnotherLanguageLoadsItsTableWhenChosen) {
  start();
  const Tree english = await(c->future(translationsProvider));
  EXPECT_EQ(english->locale(), AppLocale::en);
  EXPECT_EQ(english->common().ok(), QString("OK"));
  EXPECT_EQ(frenchLoads + arabicLoads, 0);

  // Opened before the change, so the French load runs through without a stop.
  frenchGate.release();
  await(change(AppLocale::fr));
  // The end of the change does not mean that the new tree is there, so the tree is waited for
  // separately.
  ASSERT_TRUE(spinUntil([&] { return settledOn(AppLocale::fr); }));
  const Tree french = current().requireValue();
  EXPECT_EQ(frenchLoads, 1);
  EXPECT_EQ(arabicLoads, 0);
  EXPECT_EQ(french->common().ok(), QString("D'accord"));
  EXPECT_EQ(french->pages().about().title(), QString::fromUtf8("\u00c0 propos"));
  // The French table has no entry for this key, so the English text shows through.
  EXPECT_EQ(french->common().cancel(), QString("Cancel"));
  EXPECT_NE(&french->pages(), &english->pages());
  // One delivery for one change: the English tree from the start is not among them.
  EXPECT_EQ(delivered, (std::vector<Tree>{french}));
}

TEST_F(TranslationsTest, ReadersKeepTheOldTreeUntilTheNewOneIsReady) {
  start();
  const Tree english = await(c->future(translationsProvider));
  await(change(AppLocale::fr));
  // With the gate shut, this gives the load time to begin but no way to end.
  spinFor(20ms);
  ASSERT_EQ(frenchLoads, 1);
  auto state = current();
  EXPECT_TRUE(state.isLoading());
  // Compares pointers: readers get the very same tree object, not an equal one.
  EXPECT_EQ(state.requireValue(), english);
  EXPECT_EQ(state.requireValue()->common().ok(), QString("OK"));
  EXPECT_TRUE(delivered.empty());

  frenchGate.release();
  ASSERT_TRUE(spinUntil([&] { return settledOn(AppLocale::fr); }));
  EXPECT_EQ(current().requireValue()->common().ok(), QString("D'accord"));
  ASSERT_EQ(delivered.size(), 1);
  EXPECT_EQ(delivered[0]->locale(), AppLocale::fr);
}

TEST_F(TranslationsTest, TwoQuickChangesEndOnTheLastOne) {
  start();
  await(c->future(translationsProvider));
  // Arabic is chosen first and loads slowly; French is chosen while Arabic still loads and is
  // ready at once.
  frenchGate.release();
  auto first = change(AppLocale::ar);
  // The Arabic load must have begun before French is chosen; otherwise the two changes would fall
  // together and Arabic would not load at all, as in the next test.
  ASSERT_TRUE(spinUntil([&] { return arabicLoads == 1; }));
  auto second = change(AppLocale::fr);
  await(std::move(first));
  await(std::move(second));
  ASSERT_TRUE(spinUntil([&] { return settledOn(AppLocale::fr); }));
  // Now the outdated load ends after the newer one. The wait gives its result the chance to
  // replace the French tree, which it must not do.
  arabicGate.release();
  spinFor(30ms);
  EXPECT_TRUE(settledOn(AppLocale::fr));
  EXPECT_EQ(c->read(localePreferencesProvider), AppLocale::fr);
  // Opens the file anew, so this checks what was stored and not what the container remembers.
  EXPECT_EQ(SharedPreferences::open(QDir(dir.path()).filePath(foundation::kPreferencesFileName))
                ->getString("locale"),
            "fr");
  ASSERT_FALSE(delivered.empty());
  for (const Tree& tree : delivered) EXPECT_EQ(tree->locale(), AppLocale::fr);
}

TEST_F(TranslationsTest, TwoChangesInOneTurnLoadOnlyTheLastOne) {
  start();
  await(c->future(translationsProvider));
  frenchGate.release();
  // The event loop is not run between the two calls, so the provider has no turn in which to start
  // loading Arabic.
  auto first = change(AppLocale::ar);
  auto second = change(AppLocale::fr);
  await(std::move(first));
  await(std::move(second));
  ASSERT_TRUE(spinUntil([&] { return settledOn(AppLocale::fr); }));
  EXPECT_EQ(arabicLoads, 0);
  EXPECT_EQ(frenchLoads, 1);
}

TEST_F(TranslationsTest, ReadingBeforeTheFirstTreeIsAStateError) {
  // French is stored and its gate is shut, so the state is loading with no earlier tree to fall
  // back on, and requireValue has nothing to give.
  start("fr");
  EXPECT_TRUE(current().isLoading());
  EXPECT_THROW(current().requireValue(), std::logic_error);
  frenchGate.release();
  EXPECT_EQ(await(c->future(translationsProvider))->locale(), AppLocale::fr);
}

TEST_F(TranslationsTest, ATableThatFailsToLoadFailsTheTranslations) {
  units->add(AppLocale::es, []() -> QCoro::Task<std::shared_ptr<const TextTable>> {
    // The co_return below is not reached, but it makes the lambda a coroutine; without it the
    // exception would leave the call itself instead of travelling in the task.
    throw std::runtime_error("unit file damaged");
    co_return std::shared_ptr<const TextTable>();
  });
  units->add(AppLocale::ru, []() -> QCoro::Task<std::shared_ptr<const TextTable>> {
    co_return std::shared_ptr<const TextTable>();
  });
  // Answers for Turkish with a table whose locale is French, which is reported just like the
  // missing table of the Russian unit.
  units->add(AppLocale::tr,
             []() -> QCoro::Task<std::shared_ptr<const TextTable>> { co_return frenchTable(); });
  struct Case {
    std::string stored;
    std::string error;
  };
  // No unit is added for zhTw, so it fails before any load.
  const std::vector<Case> cases{
      {"es", "text table of locale [es] failed to load: unit file damaged"},
      {"ru", "text table of locale [ru] is not loaded after its load"},
      {"tr", "text table of locale [tr] is not loaded after its load"},
      {"zhTw", "no text table for locale [zhTw]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    start(c.stored);
    try {
      // The loop variable hides the fixture's container, hence this->c.
      await(this->c->future(translationsProvider));
      ADD_FAILURE() << "no error";
    } catch (const TextUnitError& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
    // A failed load does not fall back to English: the error stays in the state and each read
    // throws it.
    EXPECT_TRUE(current().hasError());
    EXPECT_THROW(current().requireValue(), TextUnitError);
  }
  // The next change of language builds again.
  await(change(AppLocale::en));
  ASSERT_TRUE(spinUntil([&] { return settledOn(AppLocale::en); }));
}

TEST(BuiltInTranslationsTest, EveryCompiledInLanguageLoadsWholeAndTheOthersFail) {
  for (AppLocale locale : appLocales()) {
    SCOPED_TRACE(foundation::enumName(locale));
    // Asks the built-in units what they hold, so the test fits whichever languages are compiled
    // in. English is named apart because it loads without a unit, as the last check confirms.
    if (locale == AppLocale::en || TextUnits::builtIn()->has(locale)) {
      const Tree tree = await(loadAppTexts(locale));
      EXPECT_EQ(tree->locale(), locale);
      EXPECT_TRUE(tree->metadata().flatMap("common.ok"));
      // Each load makes a tree of its own.
      EXPECT_NE(await(loadAppTexts(locale)), tree);
    } else {
      EXPECT_THROW(await(loadAppTexts(locale)), TextUnitError);
    }
  }
  EXPECT_FALSE(TextUnits::builtIn()->has(AppLocale::en));
}

}  // namespace
}  // namespace vesk::i18n
