// The about screen on the real root view: the version, the closing line, the update row's place,
// the links, and the description of the installation its menu copies, with the rule lists of a
// real rule-set folder.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include "directories/app_info.h"
#include "profiles/data/profile_providers.h"
#include "screen_items.h"
#include "shell_fixture.h"
#include "ui/about/about_model.h"
#include "ui/about/describe_app_info.h"
#include "ui/links/link_settings.h"
#include "ui/platform/plugin_providers.h"
#include "updates/rulesets/ruleset_manifest.h"
#include "updates/rulesets/ruleset_settlement.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::clickItem;
using testing::spinFor;
using testing::spinUntil;
using testing::visibleItem;

// A fixed installation, so the expected text doesn't depend on the machine the test runs on.
// Version "1.6.3" and build "10603" come out as "v1.6.3 (10603)", prod as "[prod]".
const foundation::AppInfoEntity kInfo{.name = "VeskVPN",
                                      .version = "1.6.3",
                                      .buildNumber = "10603",
                                      .release = foundation::Release::general,
                                      .operatingSystem = "windows",
                                      .operatingSystemVersion = "10.0.19045",
                                      .environment = foundation::Environment::prod};
// The first three lines of the text for kInfo. The folder tests below append the fourth, the one
// about rule lists.
constexpr char kDescription[] =
    "VeskVPN v1.6.3 (10603) [prod]\ngeneral release\nwindows [10.0.19045]";

// A rule-set folder as start-up leaves it: the built-in set extracted.
class AboutInfoTextTest : public ::testing::Test {
 protected:
  // Settles the folder, then reads which set is built in. A failed assertion here keeps the test
  // body from running, so the tests can rely on both steps.
  void SetUp() override {
    const auto settled = await(updates::settleRulesetsAtStart(updates::RulesetStore(dir_.path())));
    ASSERT_TRUE(settled) << settled.error();
    const auto builtIn = updates::RulesetStore(dir_.path()).loadBuiltInManifest();
    ASSERT_TRUE(builtIn);
    // Taken from the manifest instead of being written out, so the expectation follows whichever
    // set is built in.
    builtInVersion_ = QString::fromStdString(builtIn->manifest.version);
  }
  // The file that names the installed set's version. The download test rewrites it in place.
  QString manifestPath() const {
    return QDir(updates::RulesetStore(dir_.path()).rulesetsDirectory()).filePath("MANIFEST");
  }

  // Each test gets a new fixture and so a new folder, which is deleted with it; tests may rewrite
  // or remove its content freely.
  QTemporaryDir dir_;
  QString builtInVersion_;
};

TEST_F(AboutInfoTextTest, TheBuiltInListsAreBundled) {
  const auto text = aboutInfoText(kInfo, dir_.path());
  EXPECT_EQ(text, QString(kDescription) + "\nrule lists " + builtInVersion_ + " (bundled)");
  // Four lines, no line break at the end.
  EXPECT_EQ(text.split('\n').size(), 4);
  EXPECT_FALSE(text.endsWith('\n'));
}

// Only the version in the manifest is changed and the rule files stay as extracted, so the
// manifest alone turns "(bundled)" into "(downloaded)".
TEST_F(AboutInfoTextTest, ADownloadedSetIsDownloaded) {
  QFile file(manifestPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto manifest = updates::parseRulesetManifest(file.readAll().toStdString());
  // The same QFile is opened again for writing below, which fails while it is still open.
  file.close();
  ASSERT_TRUE(manifest);
  manifest->version = "2099-12-31";
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(updates::encodeRulesetManifest(*manifest)));
  file.close();
  EXPECT_EQ(aboutInfoText(kInfo, dir_.path()),
            QString(kDescription) + "\nrule lists 2099-12-31 (downloaded)");
}

// The folder goes after SetUp has filled it. The last line then carries a colon and no version,
// and the three description lines are unaffected.
TEST_F(AboutInfoTextTest, WithoutTheFolderNoneIsInstalled) {
  ASSERT_TRUE(QDir(updates::RulesetStore(dir_.path()).rulesetsDirectory()).removeRecursively());
  EXPECT_EQ(aboutInfoText(kInfo, dir_.path()),
            QString(kDescription) + "\nrule lists: none installed");
}

class AboutScreenTest : public ::testing::Test {
 protected:
  // Opens the settings first and the about page from there, so that the back button has a page to
  // return to. Tests start with the about page laid out.
  AboutScreenTest()
      : shell_(R"({"preferences_version":7})",
               {foundation::environmentProvider.overrideWithValue(foundation::Environment::dev),
                profiles::activeProfileProvider.overrideWith([](foundation::Ref&) {
                  // A stream whose one value is empty: there is no active profile, which decides
                  // the title the update row shows.
                  return foundation::Stream<std::optional<profiles::ProfileEntity>>::single(
                      std::nullopt);
                })}) {
    shell_.window().resize(800, 900);
    shell_.window().show();
    root_ = &shell_.attachRoot();
    root_->router()->go(QStringLiteral("/settings"));
    spinFor(50ms);
    root_->router()->goNamed(QStringLiteral("about"));
    // Fatal assertions can't be used in a constructor, so a page that doesn't come is recorded as
    // a failure and the test body still runs.
    EXPECT_TRUE(spinUntil([this] { return item("versionText") != nullptr; }, 5s));
    spinFor(100ms);
  }

  QQuickItem* item(const char* name) {
    return visibleItem(shell_.window(), QString::fromLatin1(name));
  }
  // Gives an empty string for an item that isn't found, so a comparison with real text fails
  // instead of dereferencing null.
  QString text(const char* name) {
    auto* found = item(name);
    return found ? found->property("text").toString() : QString();
  }

  testing::ShellFixture shell_;
  AppRoot* root_ = nullptr;
};

TEST_F(AboutScreenTest, ShowsTheVersionTheLinksAndTheYearWithTheOperatorsName) {
  const auto info = shell_.container().read(foundation::appInfoProvider).requireValue();
  EXPECT_EQ(text("pageTitle"), "About");
  EXPECT_EQ(text("productName"), "Vesk VPN");
  EXPECT_EQ(text("versionText"), "Version " + QString::fromStdString(info.version));
  EXPECT_EQ(text("copyrightText"),
            QString::fromUtf8("© %1 %2").arg(QDate::currentDate().year()).arg(kCompanyName));
  // The update row stands in its own group; not connected, it leads to the account page.
  ASSERT_NE(item("appUpdateTile"), nullptr);
  EXPECT_EQ(item("appUpdateTile")->property("title").toString(), "Get the latest version");
  QStringList links;
  // The titles are gathered in this order and compared as one list; the assertion stops the test
  // before a missing row is dereferenced.
  for (const char* row : {"supportRow", "channelRow", "termsRow", "privacyRow"}) {
    ASSERT_NE(item(row), nullptr) << row;
    links << item(row)->property("title").toString();
  }
  EXPECT_EQ(links,
            (QStringList{"Support", "Telegram channel", "Terms and conditions", "Privacy policy"}));
}

TEST_F(AboutScreenTest, TheMenuCopiesTheDescriptionOfTheInstallation) {
  auto* share = shell_.container().read(sharePluginProvider);
  // Puts other text on the clipboard first, so the final check can only pass once the menu entry
  // has copied something.
  share->shareText(QStringLiteral("before"));
  clickItem(shell_.window(), item("aboutMenuButton"), 200ms);
  auto* entry = item("copyAboutInfoItem");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->height(), 48);
  clickItem(shell_.window(), entry, 200ms);
  const auto info = shell_.container().read(foundation::appInfoProvider).requireValue();
  const auto expected =
      QString::fromStdString(describeAppInfo(info)) + "\nrule lists: none installed";
  // The text may arrive after the click has returned, so the clipboard is polled for up to two
  // seconds.
  EXPECT_TRUE(spinUntil([&] { return share->clipboardText() == expected; }, 2s))
      << share->clipboardText().toStdString();
  // No toast or other confirmation follows.
  EXPECT_FALSE(root_->toasts()->visible());
}

TEST_F(AboutScreenTest, BackReturnsToTheSettings) {
  clickItem(shell_.window(), item("backButton"), 200ms);
  EXPECT_EQ(root_->router()->location(), "/settings");
}

}  // namespace
}  // namespace vesk::ui
