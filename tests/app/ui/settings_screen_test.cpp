// The settings screen on the real root view: what its rows show, what a tap on each does, the
// pickers and the value dialog, each change read back from the preference file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/config/config_option_preferences.h"
#include "core/config/tunnel_config_option.h"
#include "directories/app_info.h"
#include "profiles/data/profile_providers.h"
#include "screen_items.h"
#include "shell_fixture.h"
#include "ui/autostart/auto_start_notifier.h"
#include "ui/settings/native_language_name.h"
#include "ui/theme/theme.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;
using testing::clickItem;
using testing::spinFor;
using testing::spinUntil;
using testing::storedPreferences;
using testing::visibleChild;
using testing::visibleItem;
using testing::visibleItems;

// The profile stream yields a single empty answer, so the account section is tested without an
// active profile and no test here depends on stored profiles.
std::vector<foundation::Override> screenOverrides() {
  return {foundation::environmentProvider.overrideWithValue(foundation::Environment::dev),
          profiles::activeProfileProvider.overrideWith([](foundation::Ref&) {
            return foundation::Stream<std::optional<profiles::ProfileEntity>>::single(std::nullopt);
          })};
}

// Drives the settings page in a real window: rows and buttons are found by object name, taps are
// real mouse clicks, and results are read from the items and from the stored preferences. Each
// test builds its own shell and stores; only the engine and what hangs on the process are shared
// between tests.
class SettingsScreenTest : public ::testing::Test {
 protected:
  // The preference text goes into the store before the shell's container exists, so the page comes
  // up with those values already loaded. A derived fixture passes its own text to start in another
  // language.
  explicit SettingsScreenTest(
      const QByteArray& preferences = R"({"preferences_version":7,"theme_mode":"light"})")
      : shell_(preferences, screenOverrides()) {
    // Set before the root view is attached, so that the start-at-login entry is written under the
    // private folder and not in the real configuration of whoever runs the test.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    shell_.window().resize(800, 900);
    shell_.window().show();
    root_ = &shell_.attachRoot();
    root_->router()->go(QStringLiteral("/settings"));
    // ASSERT macros cannot be used in a constructor, so a page that never appears is recorded as a
    // failure and the test body still runs.
    EXPECT_TRUE(spinUntil([this] { return item("languageRow") != nullptr; }, 5s));
    spinFor(100ms);
  }

 public:
  // The variable belongs to the whole process, so it is taken back before the next test. This body
  // runs ahead of the members' destructors, while the shell and the folder still exist.
  ~SettingsScreenTest() override { qunsetenv("XDG_CONFIG_HOME"); }

 protected:
  QQuickWindow& window() { return shell_.window(); }
  QQuickItem* item(const char* name) { return visibleItem(window(), QString::fromLatin1(name)); }
  // The row's texts after its title and subtitle: its trailing value.
  QString trailingValue(const char* row) {
    // A row that is not found gives an empty string, the same answer as a row with no text beyond
    // its title and subtitle.
    auto* found = item(row);
    if (!found) return {};
    auto texts = testing::visibleTexts(found);
    // Title and subtitle are removed by their text, not by position. For the language row that
    // leaves "English", and the last text left over is taken as the value.
    texts.removeAll(found->property("title").toString());
    texts.removeAll(found->property("subtitle").toString());
    return texts.isEmpty() ? QString() : texts.back();
  }
  // False means either an unchecked switch or one that was not found.
  bool switchOn(const char* row) {
    auto* toggle = visibleChild(item(row), "rowSwitch");
    return toggle && toggle->property("checked").toBool();
  }
  // The assertion leaves only this helper: when the item is missing, the calling test records the
  // failure and carries on with its next line.
  void tap(const char* name) {
    auto* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    clickItem(window(), target, 150ms);
  }
  // Gives a snapshot of the file, so it has to be called again after each change; a result kept in
  // a variable does not follow later writes.
  QJsonObject stored() { return storedPreferences(shell_.storePath("shared_preferences.json")); }
  int dialogCount() { return root_->dialogs()->count(); }
  // The rows of the open picker: their labels, and the label of the checked one.
  QStringList optionLabels(QString* checked = nullptr) {
    QStringList labels;
    // Labels come in the order the rows are found, which the tests compare exactly. The caller's
    // string is written only when a row is selected, so an initially empty one stays empty if
    // nothing is checked.
    for (auto* row : visibleItems(window(), "optionRow")) {
      labels << row->property("label").toString();
      if (checked && row->property("selected").toBool()) *checked = labels.back();
    }
    return labels;
  }
  // Clicks the first row with this label and returns from there. The failure below the loop is
  // reached only when no row matched, and it does not stop the test.
  void pick(const QString& label) {
    for (auto* row : visibleItems(window(), "optionRow"))
      if (row->property("label").toString() == label) return clickItem(window(), row, 200ms);
    ADD_FAILURE() << "no option " << label.toStdString();
  }

  // Declared before the shell and therefore destroyed after it: the folder outlasts everything
  // that may still write there.
  QTemporaryDir config_;
  testing::ShellFixture shell_;
  // Borrowed from the shell fixture, which owns the root view; not to be used once the shell is
  // gone.
  AppRoot* root_ = nullptr;
};

TEST_F(SettingsScreenTest, EveryRowShowsItsValueAndTheAccountSectionIsEmptyWithoutAProfile) {
  EXPECT_EQ(item("pageTitle")->property("text").toString(), "Settings");
  EXPECT_EQ(trailingValue("languageRow"), "English");
  EXPECT_EQ(trailingValue("themeRow"), "Light mode");
  EXPECT_EQ(item("themeRow")->property("iconName").toString(), "themeLight");
  EXPECT_EQ(trailingValue("closeActionRow"), "Ask each time");
  // The fixture stores no value for any of these switches and the autostart folder starts out
  // empty, so this checks the defaults: ad blocking on, start at login and silent start off.
  EXPECT_TRUE(switchOn("blockAdsRow"));
  EXPECT_FALSE(switchOn("autoStartRow"));
  EXPECT_FALSE(switchOn("silentStartRow"));
  // With no stored value the memory limit is not in force: the switch is off.
  EXPECT_FALSE(switchOn("memoryLimitRow"));
  EXPECT_EQ(trailingValue("connectionTestUrlRow"),
            QString::fromStdString(core::connectionTestUrls().front()));
  // No active profile: the label stands, nothing under it.
  EXPECT_EQ(item("subscriptionCardSlot"), nullptr);
  EXPECT_TRUE(testing::visibleTexts(item("settingsPage")).contains("Account"));
  // Every row of both groups is enabled.
  for (const char* row :
       {"languageRow", "themeRow", "blockAdsRow", "closeActionRow", "autoStartRow",
        "silentStartRow", "memoryLimitRow", "connectionTestUrlRow", "aboutRow"})
    EXPECT_TRUE(item(row)->isEnabled()) << row;
}

// The shown and the stored state are separate fields because they can be opposite: one tap on the
// memory limit row turns the switch on and stores false under a key that says "disable".
struct SwitchCase {
  const char* row;
  const char* key;
  bool tapTitle;  // the row's text rather than the switch
  bool shownAfter;
  bool storedAfter;
};

// Adds the parameter to the settings fixture, whose default preferences apply, so each case starts
// from a fresh store with none of the tested keys in it.
class SettingsSwitchTest : public SettingsScreenTest,
                           public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsSwitchTest, ATapWritesThePreferenceAtOnce) {
  const auto& c = GetParam();
  auto* row = item(c.row);
  ASSERT_NE(row, nullptr);
  // The title and the switch must do the same, so the table lists each row once with either
  // target.
  auto* target = c.tapTitle ? visibleChild(row, "rowTitle") : visibleChild(row, "rowSwitch");
  ASSERT_NE(target, nullptr);
  clickItem(window(), target, 150ms);
  EXPECT_EQ(switchOn(c.row), c.shownAfter);
  // The key's presence is checked on its own because a missing key also reads as false, which
  // would satisfy the cases that expect false to be stored.
  ASSERT_TRUE(stored().contains(c.key)) << c.key;
  EXPECT_EQ(stored().value(c.key).toBool(), c.storedAfter);
  // And back.
  clickItem(window(), target, 150ms);
  // The second tap must undo the first in both places. For the memory limit the switch goes off,
  // on, off while the stored value goes from absent to false to true.
  EXPECT_EQ(switchOn(c.row), !c.shownAfter);
  EXPECT_EQ(stored().value(c.key).toBool(), !c.storedAfter);
}

// Start at login is not in this table because its state is a file in the autostart folder and not
// a preference; it has a test of its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsSwitchTest,
    ::testing::Values(SwitchCase{"blockAdsRow", "block-ads", true, false, false},
                      SwitchCase{"blockAdsRow", "block-ads", false, false, false},
                      SwitchCase{"silentStartRow", "silent_start", true, true, true},
                      SwitchCase{"silentStartRow", "silent_start", false, true, true},
                      // On means the limit is in force: the preference says it is not disabled.
                      SwitchCase{"memoryLimitRow", "disable_memory_limit", true, true, false},
                      SwitchCase{"memoryLimitRow", "disable_memory_limit", false, true, false}));

TEST_F(SettingsScreenTest, StartAtLoginWritesTheEntryAndAFailingServiceLeavesTheSwitch) {
  // The notifier loads asynchronously, so the test waits for its first value and the taps start
  // from a known state.
  ASSERT_TRUE(
      spinUntil([&] { return shell_.container().read(autoStartNotifierProvider).hasValue(); }, 5s));
  // The fixture pointed XDG_CONFIG_HOME at this folder, so the entry's path can be worked out here
  // without asking the service.
  const QString entry = QDir(config_.path()).filePath("autostart/VeskVPN.desktop");
  tap("autoStartRow");
  EXPECT_TRUE(QFileInfo::exists(entry));
  EXPECT_TRUE(switchOn("autoStartRow"));
  tap("autoStartRow");
  EXPECT_FALSE(QFileInfo::exists(entry));
  EXPECT_FALSE(switchOn("autoStartRow"));

  // A folder where the entry goes: the service cannot write it.
  ASSERT_TRUE(QDir().mkpath(entry));
  clickItem(window(), visibleChild(item("autoStartRow"), "rowSwitch"), 150ms);
  EXPECT_FALSE(switchOn("autoStartRow"));
  // The fallback is true on purpose: a notifier left without a value would give true and fail, so
  // only a real false passes.
  EXPECT_EQ(shell_.container().read(autoStartNotifierProvider).valueOr(true), false);
}

TEST_F(SettingsScreenTest, TheLanguagePickerListsNativeNamesAndSwitchesTheLanguage) {
  tap("languageRow");
  // A fatal check, since without exactly one open dialog the option rows read next would mean
  // nothing.
  ASSERT_EQ(dialogCount(), 1);
  QString checked;
  // The whole list is compared, so a language added, dropped or moved must be changed here too.
  // The names are in their own languages and do not depend on the language of the interface.
  EXPECT_EQ(optionLabels(&checked),
            (QStringList{"English", QString::fromUtf8("العربية"), QString::fromUtf8("Español"),
                         QString::fromUtf8("فارسی"), QString::fromUtf8("Français"),
                         "Bahasa Indonesia", QString::fromUtf8("Português (Brasil)"),
                         QString::fromUtf8("Русский"), QString::fromUtf8("Türkçe"),
                         QString::fromUtf8("中文 (中国)"), QString::fromUtf8("中文 (台湾)")}));
  EXPECT_EQ(checked, "English");
  pick(QString::fromUtf8("Português (Brasil)"));
  // Picking a row closes the picker by itself; there is no separate confirmation.
  EXPECT_EQ(dialogCount(), 0);
  // The stored text is the locale's member name, "ptBr", and not a language tag such as "pt-BR".
  EXPECT_EQ(stored().value("locale").toString(), "ptBr");
  // The texts of the new language may arrive after the preference is written, hence the wait. Each
  // poll looks the title up afresh and checks it for null, so a moment without a title is retried
  // and not dereferenced.
  EXPECT_TRUE(spinUntil(
      [&] {
        return item("pageTitle") &&
               item("pageTitle")->property("text").toString() == QString::fromUtf8("Configurações");
      },
      5s));
  EXPECT_EQ(trailingValue("languageRow"), QString::fromUtf8("Português (Brasil)"));

  // The second switch starts from a Portuguese interface, and the row for Chinese is still found
  // under the same native name.
  tap("languageRow");
  pick(QString::fromUtf8("中文 (中国)"));
  EXPECT_EQ(stored().value("locale").toString(), "zhCn");
}

TEST_F(SettingsScreenTest, TheThemePickerSwitchesThePaletteAndStoresTheMode) {
  tap("themeRow");
  QString checked;
  EXPECT_EQ(optionLabels(&checked), (QStringList{"System default", "Light mode", "Dark mode"}));
  EXPECT_EQ(checked, "Light mode");
  pick("Dark mode");
  EXPECT_EQ(stored().value("theme_mode").toString(), "dark");
  EXPECT_TRUE(Theme::instance().dark());
  EXPECT_EQ(trailingValue("themeRow"), "Dark mode");
  // The icon changes with the mode as well as the text: "themeLight" at the start, "themeDark"
  // now.
  EXPECT_EQ(item("themeRow")->property("iconName").toString(), "themeDark");
  // The choice already made is written again all the same.
  tap("themeRow");
  pick("Dark mode");
  EXPECT_EQ(stored().value("theme_mode").toString(), "dark");
}

TEST_F(SettingsScreenTest, TheCloseActionPickerStoresTheMemberName) {
  tap("closeActionRow");
  QString checked;
  EXPECT_EQ(optionLabels(&checked), (QStringList{"Ask each time", "Keep running", "Exit"}));
  EXPECT_EQ(checked, "Ask each time");
  pick("Keep running");
  // "Keep running" is stored as "hide": the file holds a name independent of the label, so
  // rewording or translating the label leaves stored choices readable.
  EXPECT_EQ(stored().value("action_at_close").toString(), "hide");
  EXPECT_EQ(trailingValue("closeActionRow"), "Keep running");
}

TEST_F(SettingsScreenTest, ADismissedPickerChangesNothing) {
  // Taken before any picker opens and compared as a whole at the end, so a write to any key at all
  // would show, not just to the three rows' own.
  const auto before = stored();
  for (const char* row : {"languageRow", "themeRow", "closeActionRow"}) {
    tap(row);
    ASSERT_EQ(dialogCount(), 1) << row;
    // A click outside the sheet.
    QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(spinUntil([&] { return dialogCount() == 0; }, 3s)) << row;
  }
  tap("themeRow");
  // Escape is the second way out of a picker and must also leave the stored values alone.
  QTest::keyClick(&window(), Qt::Key_Escape);
  EXPECT_TRUE(spinUntil([&] { return dialogCount() == 0; }, 3s));
  EXPECT_EQ(stored(), before);
}

TEST_F(SettingsScreenTest, TheConnectionTestAddressIsWrittenAsGivenRefusedWhenMalformedAndReset) {
  const auto fallback = QString::fromStdString(core::connectionTestUrls().front());
  // Opens the dialog, replaces the field's text and presses the named button. Each of the three
  // buttons must close the dialog, OK included when the address is refused. A fatal check in here
  // ends only the lambda, not the test.
  auto enter = [&](const QString& text, const char* button) {
    tap("connectionTestUrlRow");
    ASSERT_EQ(dialogCount(), 1);
    auto* field = item("suggestionField");
    ASSERT_NE(field, nullptr);
    field->setProperty("text", text);
    tap(button);
    EXPECT_EQ(dialogCount(), 0);
  };
  enter("https://probe.example.org/generate_204", "dialogOk");
  EXPECT_EQ(stored().value("connection-test-url").toString(),
            "https://probe.example.org/generate_204");
  EXPECT_EQ(trailingValue("connectionTestUrlRow"), "https://probe.example.org/generate_204");
  // Refused by the preference: the row keeps the old value.
  enter("not an address", "dialogOk");
  EXPECT_EQ(stored().value("connection-test-url").toString(),
            "https://probe.example.org/generate_204");
  // Cancel writes nothing.
  enter("https://other.example.org/", "dialogCancel");
  EXPECT_EQ(stored().value("connection-test-url").toString(),
            "https://probe.example.org/generate_204");
  // Reset removes the stored value: the row shows the default.
  enter("https://ignored.example.org/", "dialogReset");
  // Tests that the key is gone, which an empty stored string would not satisfy. The address typed
  // before the reset must not be stored either.
  EXPECT_TRUE(spinUntil([&] { return !stored().contains("connection-test-url"); }, 2s));
  EXPECT_TRUE(spinUntil([&] { return trailingValue("connectionTestUrlRow") == fallback; }, 2s));
}

TEST_F(SettingsScreenTest, AboutReplacesTheSettingsLocation) {
  tap("aboutRow");
  EXPECT_EQ(root_->router()->location(), "/settings/about");
  EXPECT_EQ(root_->router()->routeName(), "about");
}

// The rows' trailing values read from the line's end inwards in both directions: title, value,
// then the chevron at the end (the right in English, the left in Persian).
class SettingsMirroringTest : public SettingsScreenTest,
                              public ::testing::WithParamInterface<const char*> {
 protected:
  // Puts the parameter into the preference text, giving {"preferences_version":7,"locale":"fa"}
  // for "fa". GetParam() is static, so it can be called here before the parameter base is
  // constructed.
  SettingsMirroringTest()
      : SettingsScreenTest(QByteArray(R"({"preferences_version":7,"locale":")") + GetParam() +
                           R"("})") {}
  // The items have different parents, so their centres are compared in scene coordinates; only x
  // matters.
  double centreX(QQuickItem* at) { return at->mapToScene({at->width() / 2, 0}).x(); }
};

TEST_P(SettingsMirroringTest, TheChevronEndsTheLineAfterTheValue) {
  // The parameter is a plain character pointer, and comparing it directly would compare addresses;
  // the string view compares the text.
  const bool rightToLeft = std::string_view(GetParam()) == "fa";
  for (const char* name : {"languageRow", "themeRow", "closeActionRow", "connectionTestUrlRow"}) {
    auto* row = item(name);
    ASSERT_NE(row, nullptr) << name;
    auto* title = visibleChild(row, "rowTitle");
    auto* value = visibleChild(row, "trailingValueText");
    auto* chevron = visibleChild(row, "trailingChevron");
    ASSERT_TRUE(title && value && chevron) << name;
    // An empty text item still has a position, so the order checks below could pass with no value
    // shown.
    ASSERT_FALSE(value->property("text").toString().isEmpty()) << name;
    // The sign lets one pair of checks serve both directions. With centres at 700, 300 and 100
    // from right to left, multiplying by -1 gives -700, -300 and -100, which rise again as they do
    // in English.
    const double direction = rightToLeft ? -1 : 1;
    EXPECT_LT(direction * centreX(title), direction * centreX(value)) << name;
    EXPECT_LT(direction * centreX(value), direction * centreX(chevron)) << name;
    // The chevron points toward the end it sits at.
    EXPECT_EQ(chevron->property("mirrored").toBool(), rightToLeft) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, SettingsMirroringTest, ::testing::Values("en", "fa"));

TEST(NativeLanguageNameTest, ByTagAndUnknownTags) {
  EXPECT_EQ(nativeLanguageName(i18n::AppLocale::ptBr), QString::fromUtf8("Português (Brasil)"));
  EXPECT_EQ(nativeLanguageName(i18n::AppLocale::zhTw), QString::fromUtf8("中文 (台湾)"));
  // A bare "zh" gets the name used for mainland China, while a bare "pt" is not matched to the
  // Brazilian entry and comes out as "Unknown", like a language that is not offered.
  EXPECT_EQ(nativeLanguageNameOfTag("zh"), QString::fromUtf8("中文 (中国)"));
  EXPECT_EQ(nativeLanguageNameOfTag("de"), "Unknown");
  EXPECT_EQ(nativeLanguageNameOfTag("pt"), "Unknown");
}

}  // namespace
}  // namespace vesk::ui
