/*
 * Drives the home page in an offscreen window with simulated clicks, key presses and resizes, then
 * checks what is on screen. HomeScreenTest swaps the database, account verdict, active profile and
 * routing probe for ones the tests control, and the shell fixture supplies a connection that
 * counts toggles. A test normally calls open(), changes state through a notifier, the database or
 * the fixture, and polls with spinUntil, because the page reacts through the event loop. Checks
 * that nothing happened spin for a fixed time first. The right-to-left tests reuse the same
 * fixture with another locale and compare positions in scene coordinates.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLibrary>
#include <QQuickItem>
#include <QTest>

#include "account/notifications/notification_data_source.h"
#include "account/verdict/account_state_notifier.h"
#include "core/routing/egress_routing_probe.h"
#include "core/routing/local_routing_notifier.h"
#include "database/app_database.h"
#include "event_loop.h"
#include "screen_items.h"
#include "shell_fixture.h"

namespace vesk::ui {
namespace {

using account::AccountState;
using testing::spinUntil;

// The verdict as the test sets it.
class SetVerdict : public account::AccountStateNotifier {
 public:
  // Tests start with an active account, so the orb offers to connect until setVerdict() replaces
  // this state.
  AccountState build() override { return account::AccountActive{}; }
};

// The active profile, present or not, as the test sets it.
inline foundation::NotifierProvider<testing::Settable<bool>> testActiveProfileProvider(
    "testActiveProfileProvider", foundation::Lifetime::keepAlive,
    [] { return std::make_shared<testing::Settable<bool>>(true); });

// The IP-routing probe over a core library whose answer the test sets (VESK_FIXTURE_EGRESS_ANSWER).
std::shared_ptr<core::EgressRoutingProbe> fixtureProbe() {
  // The probe gets a function that loads the library, not a loaded one. A failed load throws with
  // Qt's own error text, so a missing fixture library shows up as a named error and not as an
  // empty routing answer.
  return std::make_shared<core::EgressRoutingProbe>([] {
    auto library = std::make_shared<QLibrary>(VESK_FIXTURE_CORE_SCRIPTED "/libvesk-core.so");
    if (!library->load()) throw std::runtime_error(library->errorString().toStdString());
    return library;
  });
}

// Both answers name the same adapter and differ only in the forwarding flag. The alias and the
// index come back in the expected texts: "Ethernet 2" in the banner and the dialog title, 7 in the
// netsh command.
const char* const kForwardingOn =
    R"({"checked":true,"index":7,"alias":"Ethernet 2","forwarding":true})";
const char* const kForwardingOff =
    R"({"checked":true,"index":7,"alias":"Ethernet 2","forwarding":false})";

// The home page on the real root view, router and engine window, offscreen, with a database in
// a folder of its own; the connection is the fixture's, which the test sets.
class HomeScreenTest : public ::testing::Test {
 protected:
  // The default preferences serve the plain fixture, which gtest builds without arguments; a
  // derived fixture passes its own JSON to start the shell in another locale.
  explicit HomeScreenTest(
      const QByteArray& preferences = R"({"preferences_version":7,"theme_mode":"dark"})")
      : db_(std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
            .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                         .supportDirectory = [dir = dir_.path()] { return dir; }}})),
        shell(preferences,
              {foundation::dbProvider.overrideWithValue(db_),
               account::accountStateNotifierProvider.overrideWith(
                   [] { return std::make_shared<SetVerdict>(); }),
               core::egressRoutingProbeProvider.overrideWith(
                   [](foundation::Ref&) { return fixtureProbe(); }),
               profiles::activeProfileProvider.overrideWith([](foundation::Ref& ref) {
                 std::optional<profiles::ProfileEntity> profile;
                 // With the flag false the optional stays empty and is still delivered as the
                 // stream's one value, so the page is told that there is no profile instead of
                 // being left waiting.
                 if (ref.watch(testActiveProfileProvider))
                   profile = profiles::RemoteProfile{.id = "p1", .active = true, .name = "Plan"};
                 return foundation::Stream<std::optional<profiles::ProfileEntity>>::single(profile);
               })}) {}

  // The size is set before the window is shown, so the page first appears in the layout under
  // test. root is assigned before the wait, and a failed ASSERT here leaves only this helper, not
  // the calling test.
  void open(int width, int height = 760) {
    shell.window().resize(width, height);
    shell.window().show();
    root = &shell.attachRoot();
    ASSERT_TRUE(spinUntil([&] { return visible("homeScreen") != nullptr; }));
  }
  // Searches depth first from the window's content item and returns the first visible match in
  // child order, or null, which the tests read as "not on screen". Hidden branches are skipped
  // whole, so a hidden item of the same name cannot match. The pointer is good only while its item
  // exists, so look it up again after a change that may rebuild the page.
  QQuickItem* visible(const QString& name) {
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (found) return;
      if (item->objectName() == name && item->isVisible()) found = item;
      for (auto* child : item->childItems())
        if (child->isVisible()) walk(child);
    };
    walk(shell.window().contentItem());
    return found;
  }
  // An absent label gives an empty string, so a polling condition can call this before the orb
  // exists.
  QString orbLabel() {
    auto* label = visible("orbLabel");
    return label ? label->property("text").toString() : QString();
  }
  // The press goes to the window at the item's centre, so it takes the normal input path and an
  // item lying on top would receive it instead. The item must not be null. The short spin
  // afterwards lets handlers run before the caller looks at the result.
  void click(QQuickItem* item) {
    const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&shell.window(), Qt::LeftButton, {}, centre.toPoint());
    testing::spinFor(std::chrono::milliseconds(50));
  }
  // The core reports the egress adapter forwarding (or not) and the check asks it now.
  void setForwarding(bool on) {
    // The answer has to be in the environment before the check runs, or the check would see the
    // previous one.
    qputenv("VESK_FIXTURE_EGRESS_ANSWER", on ? kForwardingOn : kForwardingOff);
    shell.container().notifier(core::localRoutingNotifierProvider)->checkForwardingNow();
  }
  // The age is subtracted from the current time: 2 dates the row two days back, 0 dates it now.
  // That lets a test decide which notification is the newest.
  void addNotification(const std::string& id, account::NotificationKind kind, int ageDays) {
    auto rows = shell.container().read(account::notificationDataSourceProvider);
    testing::await(
        rows->insertNotification({.id = id,
                                  .kind = kind,
                                  .thresholdValue = std::optional<std::int64_t>(2),
                                  .createdAt = QDateTime::currentDateTime().addDays(-ageDays)}));
  }
  // The placeholder keeps a missing item apart from an item whose text is empty, and makes a
  // failed comparison readable.
  QString text(const QString& name) {
    auto* item = testing::visibleItem(shell.window(), name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  // The slot's height animates open; nothing in it takes a click before it stands.
  void waitForBannerSlot() {
    // Call this only once the banner is visible, since both lookups are used without a null check.
    // The slot counts as open when its height is within half a pixel of the banner's, which allows
    // for fractional sizes.
    auto* slot = visible("homeSlots")->findChild<QQuickItem*>("homeBannerSlot");
    auto* banner = visible("localRoutingBanner");
    ASSERT_TRUE(spinUntil([&] { return slot->height() >= banner->height() - 0.5; }));
    testing::spinFor(std::chrono::milliseconds(300));
  }
  // The environment belongs to the process and outlives the fixture; without this, a later test in
  // the same run would begin with the last forwarding answer.
  void TearDown() override { qunsetenv("VESK_FIXTURE_EGRESS_ANSWER"); }
  void setVerdict(AccountState verdict) {
    shell.container().notifier(account::accountStateNotifierProvider)->setState(std::move(verdict));
  }

  // The order of these members matters. db_ is built from dir_'s path and shell from db_, so they
  // must be declared in this sequence. Destruction runs the other way: the shell goes first and
  // the temporary folder last.
  QTemporaryDir dir_;
  std::shared_ptr<foundation::AppDatabase> db_;
  testing::ShellFixture shell;
  AppRoot* root = nullptr;
};

TEST_F(HomeScreenTest, TheOrbFollowsTheConnectionAndTogglesIt) {
  open(1000);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Tap to connect"; }));
  auto* button = visible("home_connection_button");
  ASSERT_NE(button, nullptr);
  click(button);
  // The press only has to reach the connection, which counts it. The status does not follow by
  // itself in this test; the next step sets it.
  EXPECT_TRUE(spinUntil([&] { return shell.connection->toggles == 1; }));

  shell.setStatus(ShellConnectionStatus::connecting);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Connecting…"; }));
  EXPECT_NE(visible("orbRing"), nullptr);
  // Not pressable while connecting.
  click(button);
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(shell.connection->toggles, 1);

  // Up, latency not measured: still connecting, but a press disconnects.
  shell.setStatus(ShellConnectionStatus::connected);
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(orbLabel(), "Connecting…");
  click(button);
  EXPECT_TRUE(spinUntil([&] { return shell.connection->toggles == 2; }));

  // A latency as large as 70'000 still counts as measured: the label leaves "Connecting…" and the
  // ring goes away.
  shell.setLatency(70'000);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Connected"; }));
  EXPECT_TRUE(spinUntil([&] { return visible("orbRing") == nullptr; }));
}

TEST_F(HomeScreenTest, ABlockingVerdictLeadsToRenewalInsteadOfConnecting) {
  open(1000);
  // The verdict is set after the page is open because the redirect is a reaction to the change.
  setVerdict(account::AccountExpired{});
  // The renewal redirect opens the renewal screen on the change; closed, the orb says why.
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "renew"; }));
  root->router()->pop();
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Subscription expired"; }));
  click(visible("home_connection_button"));
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "renew"; }));
  // Two visits to the renewal screen, one by redirect and one by press, must leave the toggle
  // count at zero.
  EXPECT_EQ(shell.connection->toggles, 0);

  // A verdict that arrives while connected changes nothing on the orb.
  root->router()->pop();
  shell.setStatus(ShellConnectionStatus::connected);
  shell.setLatency(45);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Connected"; }));
  // The verdict is still AccountExpired here. The count going from 0 to 1 shows that a press on a
  // live connection reaches the connection and is not sent to renewal.
  click(visible("home_connection_button"));
  EXPECT_TRUE(spinUntil([&] { return shell.connection->toggles == 1; }));
}

TEST_F(HomeScreenTest, WithoutAnActiveProfileAPressDoesNothing) {
  // The flag is cleared before open(), so the page never shows with a profile. The label is the
  // usual "Tap to connect" all the same, so only the toggle count tells the two cases apart.
  shell.container().notifier(testActiveProfileProvider)->set(false);
  open(1000);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Tap to connect"; }));
  click(visible("home_connection_button"));
  // The count is zero before the click as well, so checking at once would prove little; the wait
  // gives a wrong toggle time to arrive.
  testing::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(shell.connection->toggles, 0);
}

TEST_F(HomeScreenTest, TheShellSwitchesBetweenBottomBarAndSidebarAtTheBreakpoints) {
  // 599 and 600 sit on either side of the first breakpoint: at 599 the bottom bar and the mobile
  // bell show, at 600 the collapsed sidebar and the desktop bell. At 840 the same sidebar is
  // expanded.
  open(599);
  EXPECT_NE(visible("bottomBar"), nullptr);
  EXPECT_EQ(visible("sidebar"), nullptr);
  EXPECT_NE(visible("mobileBell"), nullptr);
  EXPECT_EQ(visible("desktopBell"), nullptr);

  shell.window().resize(600, 760);
  ASSERT_TRUE(spinUntil([&] { return visible("sidebar") != nullptr; }));
  EXPECT_EQ(visible("bottomBar"), nullptr);
  EXPECT_FALSE(visible("sidebar")->property("expanded").toBool());
  EXPECT_NE(visible("desktopBell"), nullptr);

  shell.window().resize(840, 760);
  ASSERT_TRUE(spinUntil([&] { return visible("sidebar")->property("expanded").toBool(); }));
}

TEST_F(HomeScreenTest, TheBellOpensTheListAndHomeReturnsFromIt) {
  open(1000);
  auto rows = shell.container().read(account::notificationDataSourceProvider);
  testing::await(rows->insertNotification({.id = "u",
                                           .kind = account::NotificationKind::accountUnavailable,
                                           .createdAt = QDateTime::currentDateTime()}));
  // Nothing tells the page about the new row directly; the badge has to appear from the database
  // change alone.
  ASSERT_TRUE(spinUntil([&] { return visible("notificationBadge") != nullptr; }));
  click(visible("desktopBell"));
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "notifications"; }));
  ASSERT_TRUE(spinUntil([&] { return visible("notificationTile") != nullptr; }));
  // The unavailable-account tile opens renewal; back returns to the list.
  click(visible("notificationTile"));
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "renew"; }));
  root->router()->pop();
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "notifications"; }));
  // Home, pressed in the sidebar, returns to the home screen.
  click(visible("sidebarEntry0"));
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "home"; }));
}

TEST_F(HomeScreenTest, TheNotificationCardTakesTheBannerSlotAndNoSpaceWithoutOne) {
  open(1000);
  auto* slot = visible("homeSlots");
  ASSERT_NE(slot, nullptr);
  // Found with findChild and not visible(), so the test holds the slot whether or not it counts as
  // shown while it has no height.
  auto* banner = slot->findChild<QQuickItem*>("homeBannerSlot");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->height(), 0);
  auto rows = shell.container().read(account::notificationDataSourceProvider);
  testing::await(rows->insertNotification({.id = "e",
                                           .kind = account::NotificationKind::expiryReminder,
                                           .thresholdValue = std::optional<std::int64_t>(2),
                                           .createdAt = QDateTime::currentDateTime()}));
  // Waiting for more than 40 and not for the final height means the next check may run while the
  // slot is still growing, and the orb has to keep its distance then too.
  ASSERT_TRUE(spinUntil([&] { return banner->height() > 40; }));
  auto* orb = visible("connectOrb");
  // The orb stays below the banner.
  EXPECT_GE(orb->y(), banner->y() + banner->height() + 16 - 0.5);
}

TEST_F(HomeScreenTest, TheRoutingWarningWinsTheBannerSlotUntilItIsDismissed) {
  open(1000);
  // Both rows compete for one card. The first is dated two days back and the second now, so the
  // reminder's title is the one expected.
  addNotification("old", account::NotificationKind::subscriptionExpired, 2);
  addNotification("new", account::NotificationKind::expiryReminder, 0);
  // The newer of the two.
  const QString newest = QStringLiteral("Subscription expiring");
  ASSERT_TRUE(spinUntil([&] { return text("homeNotificationTitle") == newest; }));

  setForwarding(true);
  ASSERT_TRUE(spinUntil([&] { return visible("localRoutingBanner") != nullptr; }));
  EXPECT_EQ(visible("homeNotificationCard"), nullptr);
  EXPECT_EQ(text("localRoutingTitle"), "Vesk VPN can't reach the internet");
  EXPECT_EQ(text("localRoutingBody"),
            "IP routing is turned on for Ethernet 2, so Windows sends Vesk VPN's own connections "
            "back into the tunnel and nothing gets through.");
  EXPECT_EQ(text("localRoutingHowToFix"), "How to fix");
  // The dismiss button is already visible while the slot is opening, but a click would not reach
  // it yet.
  waitForBannerSlot();

  click(visible("localRoutingDismiss"));
  // Hidden at once; the report stays, dismissed, and the newest notification comes back.
  EXPECT_EQ(visible("localRoutingBanner"), nullptr);
  // Dismissing sets a flag on the held report and does not clear it. The adapter is kept, so a
  // repeated check with the same answer can be recognised and the banner stays away.
  const auto held = shell.container().read(core::localRoutingNotifierProvider);
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->dismissed);
  EXPECT_EQ(held->adapter.alias, "Ethernet 2");
  ASSERT_TRUE(spinUntil([&] { return visible("homeNotificationCard") != nullptr; }));
  EXPECT_EQ(text("homeNotificationTitle"), newest);

  // Still forwarding: it stays hidden.
  setForwarding(true);
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(visible("localRoutingBanner"), nullptr);
}

TEST_F(HomeScreenTest, AWarningTheCheckDropsLeavesWithoutAnyClick) {
  open(1000);
  setForwarding(true);
  ASSERT_TRUE(spinUntil([&] { return visible("localRoutingBanner") != nullptr; }));
  setForwarding(false);
  ASSERT_TRUE(spinUntil([&] { return visible("localRoutingBanner") == nullptr; }));
  auto* slot = visible("homeSlots")->findChild<QQuickItem*>("homeBannerSlot");
  // The banner's item goes first and the slot closes after it, so the height is polled down to
  // exactly 0.
  EXPECT_TRUE(spinUntil([&] { return slot->height() == 0; }));
}

TEST_F(HomeScreenTest, HowToFixShowsTheStepsAndCopiesTheCommandWithoutRunningIt) {
  open(1000);
  setForwarding(true);
  ASSERT_TRUE(spinUntil([&] { return visible("localRoutingHowToFix") != nullptr; }));
  waitForBannerSlot();
  // Emptied first, so that the command found later can only have come from the copy button.
  QGuiApplication::clipboard()->clear();
  click(visible("localRoutingHowToFix"));
  ASSERT_TRUE(spinUntil([&] { return root->dialogs()->count() == 1; })) << root->dialogs()->count();
  ASSERT_TRUE(spinUntil([&] { return testing::visibleItem(shell.window(), "routingFixTitle"); }));
  EXPECT_EQ(text("routingFixTitle"), "Turn off IP routing on Ethernet 2");
  EXPECT_TRUE(text("routingFixIntro")
                  .startsWith("Something on this PC turned on IP routing for "
                              "Ethernet 2."));
  EXPECT_TRUE(text("routingFixStepSharing").contains("right-click Ethernet 2, choose Properties"));
  EXPECT_TRUE(text("routingFixStepIncoming").startsWith("Incoming Connections:"));
  // The command names the adapter by the index from the probe's answer, 7, while the title and the
  // steps use its alias.
  EXPECT_EQ(text("routingFixCommand"), "netsh interface ipv4 set interface 7 forwarding=disabled");
  EXPECT_TRUE(text("routingFixFooter").startsWith("Vesk VPN works again within a few seconds"));
  // The banner did not wait for the dialog.
  EXPECT_NE(visible("localRoutingBanner"), nullptr);

  testing::clickItem(shell.window(), testing::visibleItem(shell.window(), "routingFixCopy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "netsh interface ipv4 set interface 7 forwarding=disabled");
  // The confirmation is recognised by its wording among all visible texts, so changing that text
  // means changing this line.
  ASSERT_TRUE(spinUntil([&] {
    return testing::visibleTexts(shell.window().contentItem()).contains("Command copied");
  }));
  // Copying does not close the dialog; its one button does.
  EXPECT_NE(testing::visibleItem(shell.window(), "routingFixTitle"), nullptr);
  EXPECT_EQ(text("routingFixClose"), "Close");
  testing::clickItem(shell.window(), testing::visibleItem(shell.window(), "routingFixClose"));
  ASSERT_TRUE(spinUntil([&] { return !testing::visibleItem(shell.window(), "routingFixTitle"); }));
}

// Climbs from the item through its visual parents, and the item itself counts. A null item gives
// false, so it can be called while nothing in the window has the focus.
bool within(QQuickItem* item, const QString& scope) {
  for (; item; item = item->parentItem())
    if (item->objectName() == scope) return true;
  return false;
}

TEST_F(HomeScreenTest, ArrowKeysAtTheEdgeMoveTheFocusBetweenSidebarAndPage) {
  open(1000);
  auto* orb = visible("home_connection_button");
  ASSERT_NE(orb, nullptr);
  orb->forceActiveFocus();
  ASSERT_TRUE(spinUntil([&] { return shell.window().activeFocusItem() == orb; }));
  QTest::keyClick(&shell.window(), Qt::Key_Left);
  ASSERT_TRUE(
      spinUntil([&] { return within(shell.window().activeFocusItem(), "navigationScope"); }));
  // Focus now sits in the sidebar, so the opposite key has to bring it back into the page, whose
  // item is named branch0.
  QTest::keyClick(&shell.window(), Qt::Key_Right);
  ASSERT_TRUE(spinUntil([&] { return within(shell.window().activeFocusItem(), "branch0"); }));
  // Up and down are not the shell's on a wide layout.
  QTest::keyClick(&shell.window(), Qt::Key_Down);
  // A wrong move would happen only once the key event is handled, so the loop runs briefly before
  // the focus is checked again.
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(within(shell.window().activeFocusItem(), "branch0"));
}

TEST_F(HomeScreenTest, OnTheMobileLayoutDownAtTheEdgeMovesTheFocusToTheBar) {
  open(500);
  auto* orb = visible("home_connection_button");
  ASSERT_NE(orb, nullptr);
  orb->forceActiveFocus();
  // The reverse of the wide layout: the navigation lies below the page here, so Left must leave
  // the focus where it is and only Down may move it.
  QTest::keyClick(&shell.window(), Qt::Key_Left);
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(within(shell.window().activeFocusItem(), "branch0"));
  QTest::keyClick(&shell.window(), Qt::Key_Down);
  ASSERT_TRUE(
      spinUntil([&] { return within(shell.window().activeFocusItem(), "navigationScope"); }));
}

// Only the stored locale differs from the base fixture. Persian is written from right to left, so
// the page should come up mirrored.
class RightToLeftHomeScreenTest : public HomeScreenTest {
 protected:
  RightToLeftHomeScreenTest()
      : HomeScreenTest(R"({"preferences_version":7,"theme_mode":"dark","locale":"fa"})") {}
};

TEST_F(RightToLeftHomeScreenTest, TheMobileTopBarPutsTheWordmarkRightAndTheBellLeft) {
  open(400);
  auto* wordmark = visible("mobileWordmark");
  auto* bell = visible("mobileBell");
  ASSERT_NE(wordmark, nullptr);
  ASSERT_NE(bell, nullptr);
  // The boxes are mapped to the scene because positions relative to different parents cannot be
  // compared. In the 400 wide window the wordmark must end at 384, 16 from the right edge, and the
  // bell start 8 from the left.
  const auto mark = wordmark->mapRectToScene(wordmark->boundingRect());
  const auto ring = bell->mapRectToScene(bell->boundingRect());
  EXPECT_DOUBLE_EQ(mark.right(), 400 - 16);
  EXPECT_DOUBLE_EQ(ring.left(), 8);
  EXPECT_FALSE(mark.intersects(ring));
}

TEST_F(RightToLeftHomeScreenTest, TheWarningsHowToFixStartsTheLineAtTheRight) {
  open(1000);
  setForwarding(true);
  ASSERT_TRUE(spinUntil([&] { return visible("localRoutingHowToFix") != nullptr; }));
  waitForBannerSlot();
  auto* fix = visible("localRoutingHowToFix");
  auto* body = visible("localRoutingBody");
  const auto fixBox = fix->mapRectToScene(fix->boundingRect());
  const auto bodyBox = body->mapRectToScene(body->boundingRect());
  EXPECT_NEAR(fixBox.right(), bodyBox.right(), 0.5);
  // Matching right edges alone would also hold for a link stretched over the full line. Starting
  // past the middle of the body shows that it is short and really sits at the right: with a body
  // from 100 to 500, it must begin beyond 300.
  EXPECT_GT(fixBox.left(), bodyBox.center().x());
}

TEST_F(RightToLeftHomeScreenTest, TheSidebarFootStartsAtTheRightWithTheDotBeforeTheLabel) {
  open(1000);
  auto* dot = visible("statusDot");
  auto* label = visible("statusLabel");
  auto* footer = visible("statusFooter");
  ASSERT_NE(dot, nullptr);
  ASSERT_NE(label, nullptr);
  const auto dotBox = dot->mapRectToScene(dot->boundingRect());
  const auto labelBox = label->mapRectToScene(label->boundingRect());
  const auto footBox = footer->mapRectToScene(footer->boundingRect());
  // Read from the right, the dot comes first, so its left edge lies beyond the label's right edge.
  // It also ends exactly 8 inside the footer's right edge.
  EXPECT_GT(dotBox.left(), labelBox.right());
  EXPECT_DOUBLE_EQ(dotBox.right(), footBox.right() - 8);
}

}  // namespace
}  // namespace vesk::ui
