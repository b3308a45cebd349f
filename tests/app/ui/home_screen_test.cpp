#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "account/notifications/notification_data_source.h"
#include "account/verdict/account_state_notifier.h"
#include "database/app_database.h"
#include "event_loop.h"
#include "shell_fixture.h"

namespace vesk::ui {
namespace {

using account::AccountState;
using testing::spinUntil;

// The verdict as the test sets it.
class SetVerdict : public account::AccountStateNotifier {
 public:
  AccountState build() override { return account::AccountActive{}; }
};

// The active profile, present or not, as the test sets it.
inline foundation::NotifierProvider<testing::Settable<bool>> testActiveProfileProvider(
    "testActiveProfileProvider", foundation::Lifetime::keepAlive,
    [] { return std::make_shared<testing::Settable<bool>>(true); });

// The home page on the real root view, router and engine window, offscreen, with a database in
// a folder of its own; the connection is the fixture's, which the test sets.
class HomeScreenTest : public ::testing::Test {
 protected:
  explicit HomeScreenTest(
      const QByteArray& preferences = R"({"preferences_version":7,"theme_mode":"dark"})")
      : db_(std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
            .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                         .supportDirectory = [dir = dir_.path()] { return dir; }}})),
        shell(preferences,
              {foundation::dbProvider.overrideWithValue(db_),
               account::accountStateNotifierProvider.overrideWith(
                   [] { return std::make_shared<SetVerdict>(); }),
               profiles::activeProfileProvider.overrideWith([](foundation::Ref& ref) {
                 std::optional<profiles::ProfileEntity> profile;
                 if (ref.watch(testActiveProfileProvider))
                   profile = profiles::RemoteProfile{.id = "p1", .active = true, .name = "Plan"};
                 return foundation::Stream<std::optional<profiles::ProfileEntity>>::single(profile);
               })}) {}

  void open(int width, int height = 760) {
    shell.window().resize(width, height);
    shell.window().show();
    root = &shell.attachRoot();
    ASSERT_TRUE(spinUntil([&] { return visible("homeScreen") != nullptr; }));
  }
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
  QString orbLabel() {
    auto* label = visible("orbLabel");
    return label ? label->property("text").toString() : QString();
  }
  void click(QQuickItem* item) {
    const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&shell.window(), Qt::LeftButton, {}, centre.toPoint());
    testing::spinFor(std::chrono::milliseconds(50));
  }
  void setVerdict(AccountState verdict) {
    shell.container().notifier(account::accountStateNotifierProvider)->setState(std::move(verdict));
  }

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

  shell.setLatency(70'000);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Connected"; }));
  EXPECT_TRUE(spinUntil([&] { return visible("orbRing") == nullptr; }));
}

TEST_F(HomeScreenTest, ABlockingVerdictLeadsToRenewalInsteadOfConnecting) {
  open(1000);
  setVerdict(account::AccountExpired{});
  // The renewal redirect opens the renewal screen on the change; closed, the orb says why.
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "renew"; }));
  root->router()->pop();
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Subscription expired"; }));
  click(visible("home_connection_button"));
  ASSERT_TRUE(spinUntil([&] { return root->router()->routeName() == "renew"; }));
  EXPECT_EQ(shell.connection->toggles, 0);

  // A verdict that arrives while connected changes nothing on the orb.
  root->router()->pop();
  shell.setStatus(ShellConnectionStatus::connected);
  shell.setLatency(45);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Connected"; }));
  click(visible("home_connection_button"));
  EXPECT_TRUE(spinUntil([&] { return shell.connection->toggles == 1; }));
}

TEST_F(HomeScreenTest, WithoutAnActiveProfileAPressDoesNothing) {
  shell.container().notifier(testActiveProfileProvider)->set(false);
  open(1000);
  ASSERT_TRUE(spinUntil([&] { return orbLabel() == "Tap to connect"; }));
  click(visible("home_connection_button"));
  testing::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(shell.connection->toggles, 0);
}

TEST_F(HomeScreenTest, TheShellSwitchesBetweenBottomBarAndSidebarAtTheBreakpoints) {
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
  auto* banner = slot->findChild<QQuickItem*>("homeBannerSlot");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->height(), 0);
  auto rows = shell.container().read(account::notificationDataSourceProvider);
  testing::await(rows->insertNotification({.id = "e",
                                           .kind = account::NotificationKind::expiryReminder,
                                           .thresholdValue = std::optional<std::int64_t>(2),
                                           .createdAt = QDateTime::currentDateTime()}));
  ASSERT_TRUE(spinUntil([&] { return banner->height() > 40; }));
  auto* orb = visible("connectOrb");
  // The orb stays below the banner.
  EXPECT_GE(orb->y(), banner->y() + banner->height() + 16 - 0.5);
}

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
  QTest::keyClick(&shell.window(), Qt::Key_Right);
  ASSERT_TRUE(spinUntil([&] { return within(shell.window().activeFocusItem(), "branch0"); }));
  // Up and down are not the shell's on a wide layout.
  QTest::keyClick(&shell.window(), Qt::Key_Down);
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(within(shell.window().activeFocusItem(), "branch0"));
}

TEST_F(HomeScreenTest, OnTheMobileLayoutDownAtTheEdgeMovesTheFocusToTheBar) {
  open(500);
  auto* orb = visible("home_connection_button");
  ASSERT_NE(orb, nullptr);
  orb->forceActiveFocus();
  QTest::keyClick(&shell.window(), Qt::Key_Left);
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(within(shell.window().activeFocusItem(), "branch0"));
  QTest::keyClick(&shell.window(), Qt::Key_Down);
  ASSERT_TRUE(
      spinUntil([&] { return within(shell.window().activeFocusItem(), "navigationScope"); }));
}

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
  const auto mark = wordmark->mapRectToScene(wordmark->boundingRect());
  const auto ring = bell->mapRectToScene(bell->boundingRect());
  EXPECT_DOUBLE_EQ(mark.right(), 400 - 16);
  EXPECT_DOUBLE_EQ(ring.left(), 8);
  EXPECT_FALSE(mark.intersects(ring));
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
  EXPECT_GT(dotBox.left(), labelBox.right());
  EXPECT_DOUBLE_EQ(dotBox.right(), footBox.right() - 8);
}

}  // namespace
}  // namespace vesk::ui
