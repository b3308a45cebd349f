// The window and the tray on a real X server (Xvfb) with a real tray host (trayer, an XEmbed
// tray started here), clicked through XTest: the tray icon, its tooltip and menu, its entries,
// the close button's behaviour and the quit sequence.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QProcess>
#include <QQuickItem>
#include <QStyleHints>

#include "captured_log.h"
#include "qt_printers.h"
#include "shell_fixture.h"
#include "ui/tray/system_tray_notifier.h"
#include "ui/window/close_behaviour.h"
#include "ui/window/window_notifier.h"
#include "xtest_mouse.h"

namespace vesk::ui {
namespace {

using testing::await;
using testing::ShellFixture;
using testing::spinFor;
using testing::spinUntil;
using namespace std::chrono_literals;

// The tray host, started by the test on the test's own display.
class TrayHost {
 public:
  // start() returns before the tray is up, so ready() has to be called before anything relies on
  // an icon.
  TrayHost() {
    process_.setProgram(QStringLiteral("trayer"));
    process_.setArguments({"--edge", "top", "--align", "right", "--widthtype", "request",
                           "--height", "32", "--SetDockType", "true", "--expand", "true"});
    process_.start();
  }
  // Each test starts its own host and an X screen has a single tray owner, so the old one is ended
  // here. It gets two seconds to leave before it is killed.
  ~TrayHost() {
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
  }
  bool ready() {
    return spinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10s);
  }

 private:
  QProcess process_;
};

// Sends real pointer events to the X server, so a click travels through the tray host and the
// window system and not straight into a Qt handler.
class Mouse {
 public:
  // The position is in screen coordinates. Buttons have X numbers: 1 is left and 3 is right.
  void click(QPoint at, unsigned button) {
    // Two presses closer than the double-click interval would make the second a double click.
    spinFor(
        std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100));
    xtest_.moveTo(at.x(), at.y());
    xtest_.button(button, true);
    // The event loop runs between press and release, so the press can be handled while the button
    // is still down.
    spinFor(50ms);
    xtest_.button(button, false);
    spinFor(50ms);
  }

 private:
  testing::XTestMouse xtest_;
};

class DesktopShellTest : public ::testing::Test {
 protected:
  // The order matters: the host must own the tray before the shell puts its icon there. A failed
  // ASSERT in SetUp keeps the test body from running.
  void SetUp() override {
    // XTest clicks and the tray host need X, so another Qt platform plugin stops the test at once.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(host_.ready()) << "no tray host came up";
    // preferences() is virtual and is called here and not in a constructor, where the override of
    // a derived fixture would not be reached yet.
    fixture_ = std::make_unique<ShellFixture>(preferences());
    fixture_->attachRoot();
    await(fixture_->container().future(windowNotifierProvider));
    await(fixture_->container().future(systemTrayNotifierProvider));
    // The icon has no place on the screen until the host has embedded it, and iconCentre() needs
    // that place for its clicks.
    ASSERT_TRUE(spinUntil([this] { return !fixture_->trayPlugin().iconGeometry().isEmpty(); }));
    ASSERT_TRUE(spinUntil([this] { return fixture_->window().isExposed(); }));
  }
  // The shell goes first, while the tray host is still running; host_ is destroyed later with the
  // fixture's members.
  void TearDown() override { fixture_.reset(); }
  // The stored preferences the shell starts with, as JSON. A derived fixture overrides this to
  // start in another state.
  virtual QByteArray preferences() const { return R"({"preferences_version":7})"; }

  QSystemTrayIcon& icon() { return *fixture_->trayIcon(); }
  // Asked of the icon at each call. A pointer kept across a status change could belong to a menu
  // that has since been rebuilt.
  QMenu* menu() { return icon().contextMenu(); }
  // Finds an entry by its object name and not by its label, so it works in each language. Returns
  // null when there is none.
  QAction* item(const char* key) {
    for (auto* action : menu()->actions())
      if (action->objectName() == key) return action;
    return nullptr;
  }
  QPoint iconCentre() { return fixture_->trayPlugin().iconGeometry().center(); }
  // Opens the menu with a right press on the icon and clicks the entry `key`.
  void clickMenuEntry(const char* key) {
    mouse_.click(iconCentre(), 3);
    // An ASSERT in a helper leaves the helper and not the test, so after a failure the calling
    // test goes on to its own checks.
    ASSERT_TRUE(spinUntil([this] { return menu()->isVisible(); }, 5s));
    spinFor(300ms);
    auto* action = item(key);
    ASSERT_NE(action, nullptr);
    // actionGeometry is relative to the menu, while the mouse needs a position on the screen.
    const auto at = menu()->mapToGlobal(menu()->actionGeometry(action).center());
    mouse_.click(at, 1);
  }
  // A visible item named `name` anywhere in the window's item tree (the dialogs' overlay too).
  QQuickItem* shown(const char* name) {
    // Walks the tree depth first and returns the first match. isVisible() is also false when a
    // parent is hidden, so a closed dialog's items are passed over and the result is null.
    std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
      if (item->objectName() == QLatin1String(name) && item->isVisible()) return item;
      for (auto* child : item->childItems())
        if (auto* found = walk(child)) return found;
      return nullptr;
    };
    // Climbs to the topmost ancestor so that the search covers items standing beside the content
    // item as well as those within it.
    auto* top = fixture_->window().contentItem();
    while (top->parentItem()) top = top->parentItem();
    return walk(top);
  }
  void clickItem(QQuickItem* target) {
    // The centre is taken in the item's own coordinates and then mapped to the screen, which is
    // where the pointer moves.
    const auto centre = target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2));
    mouse_.click(centre.toPoint(), 1);
  }
  // The event is posted, so the event queue owns and deletes it. It is handled while the loop
  // spins below, and callers then wait for the outcome they expect.
  void pressCloseButton() {
    // What the window manager sends for the title bar's close button.
    QCoreApplication::postEvent(&fixture_->window(), new QCloseEvent);
    spinFor(200ms);
  }

  TrayHost host_;
  Mouse mouse_;
  std::unique_ptr<ShellFixture> fixture_;
};

TEST_F(DesktopShellTest, TheTrayShowsTheStatusLatencyAndProfile) {
  EXPECT_EQ(icon().toolTip(), "Vesk VPN - Tap to connect");
  EXPECT_EQ(item("connection")->text(), "Connect");
  EXPECT_TRUE(item("connection")->isEnabled());
  // Connected without a measured latency shows as connecting, and can be ended all the same.
  fixture_->setStatus(ShellConnectionStatus::connected);
  EXPECT_TRUE(spinUntil([&] { return icon().toolTip() == "Vesk VPN - Connecting…"; }));
  EXPECT_EQ(item("connection")->text(), "Disconnect");
  EXPECT_TRUE(item("connection")->isEnabled());
  // The measured latency is what turns the tooltip from connecting to connected; the status alone
  // was not enough.
  fixture_->setLatency(84);
  EXPECT_TRUE(spinUntil([&] { return icon().toolTip() == "Vesk VPN - Connected : 84ms"; }));
  EXPECT_EQ(item("connection")->text(), "Disconnect");
  EXPECT_TRUE(item("connection")->isEnabled());
  EXPECT_TRUE(item("quit")->isEnabled());
  EXPECT_EQ(menu()->layoutDirection(), Qt::LeftToRight);
}

// The desktop switches between light and dark: the disconnected icon follows at once, with no
// other change of the tray's inputs.
TEST_F(DesktopShellTest, TheDisconnectedIconFollowsTheSystemScheme) {
  // Both sides are rendered at one size and in one pixel format, so that comparing the images
  // compares the pictures themselves.
  const auto picture = [](const QIcon& icon) {
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const auto asset = [&](const char* name) {
    return picture(QIcon(QStringLiteral(":/assets/images/%1.ico").arg(QLatin1String(name))));
  };
  // The variable is lifted while the palette drives the scheme, and both are put back at the end.
  // The checks between use EXPECT, which does not leave the function, so the restoring lines run
  // after a failure too.
  const auto forced = qgetenv("VESK_SYSTEM_THEME");
  const auto before = QGuiApplication::palette();
  qunsetenv("VESK_SYSTEM_THEME");
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
  QGuiApplication::setPalette(light);
  // The icon contrasts with the desktop: a light window colour calls for the dark picture, and a
  // dark one for the other.
  EXPECT_TRUE(spinUntil([&] { return picture(icon().icon()) == asset("tray_icon_dark"); }));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  QGuiApplication::setPalette(dark);
  EXPECT_TRUE(spinUntil([&] { return picture(icon().icon()) == asset("tray_icon"); }));
  EXPECT_EQ(icon().toolTip(), "Vesk VPN - Tap to connect");
  qputenv("VESK_SYSTEM_THEME", forced);
  QGuiApplication::setPalette(before);
}

class DesktopShellPersianTest : public DesktopShellTest {
 protected:
  QByteArray preferences() const override { return R"({"preferences_version":7,"locale":"fa"})"; }
};

// The latency keeps its place after the right-to-left status; the menu runs right to left.
TEST_F(DesktopShellPersianTest, TheTrayReadsRightToLeft) {
  // Waits for the Persian texts to reach the menu, since the translations are read with
  // requireValue() right after.
  ASSERT_TRUE(spinUntil([&] { return menu()->layoutDirection() == Qt::RightToLeft; }));
  const auto texts = fixture_->container().read(i18n::translationsProvider).requireValue();
  ASSERT_EQ(texts->locale(), i18n::AppLocale::fa);
  fixture_->setStatus(ShellConnectionStatus::connected);
  fixture_->setLatency(45);
  // The expected text uses the loaded translation. U+2066 and U+2069 are the Unicode marks that
  // isolate a left-to-right run, which keeps "45ms" in order within the right-to-left line.
  const auto expected =
      "Vesk VPN - " + texts->connection().connected() + QStringLiteral(" : \u206645ms\u2069");
  EXPECT_TRUE(spinUntil([&] { return icon().toolTip() == expected; }))
      << icon().toolTip().toStdString();
  EXPECT_EQ(item("connection")->text(), texts->connection().disconnect());
  EXPECT_EQ(menu()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(DesktopShellTest, TheMenuEntryTogglesTheConnection) {
  clickMenuEntry("connection");
  // The entry must go through the toggle. Aborts are counted apart and belong to the quit
  // sequence.
  EXPECT_TRUE(spinUntil([&] { return fixture_->connection->toggles == 1; }, 5s));
  EXPECT_EQ(fixture_->connection->aborts, 0);
}

// The status change rebuilds the tray; its menu still reaches the app afterwards.
TEST_F(DesktopShellTest, AConnectionWithoutAMeasuredLatencyIsEndedFromTheMenu) {
  fixture_->setStatus(ShellConnectionStatus::connected);
  // Waits until the rebuilt entry is in place, so the click goes to the new menu and not to the
  // one being replaced.
  ASSERT_TRUE(spinUntil([&] { return item("connection")->text() == "Disconnect"; }));
  clickMenuEntry("connection");
  EXPECT_TRUE(spinUntil([&] { return fixture_->connection->toggles == 1; }, 5s));
}

TEST_F(DesktopShellTest, ADisabledEntryDoesNothing) {
  fixture_->setStatus(ShellConnectionStatus::connecting);
  ASSERT_TRUE(spinUntil([&] { return !item("connection")->isEnabled(); }));
  clickMenuEntry("connection");
  // Nothing is expected to happen, so there is no condition to wait for. A fixed time gives a
  // wrong toggle the chance to show.
  spinFor(300ms);
  EXPECT_EQ(fixture_->connection->toggles, 0);
}

TEST_F(DesktopShellTest, QuitDisconnectsThenRemovesTheIconThenClosesTheWindow) {
  // While the disconnect runs, the icon and the window are still there.
  bool iconDuringAbort = false, windowDuringAbort = false;
  // Runs from within the disconnect and records what still exists at that moment; looking after
  // the quit would not reveal the order.
  fixture_->connection->onAbort = [&] {
    iconDuringAbort = fixture_->trayPlugin().isInstalled();
    windowDuringAbort = fixture_->window().isVisible();
  };
  clickMenuEntry("quit");
  // Closing the window is the last step, so once it is seen the disconnect and the removal of the
  // icon must already have happened.
  EXPECT_TRUE(spinUntil([&] { return !fixture_->window().isVisible(); }, 5s));
  EXPECT_EQ(fixture_->connection->aborts, 1);
  EXPECT_TRUE(iconDuringAbort);
  EXPECT_TRUE(windowDuringAbort);
  EXPECT_FALSE(fixture_->trayPlugin().isInstalled());
}

TEST_F(DesktopShellTest, QuitGivesUpOnAHangingDisconnectAfterTwoSeconds) {
  testing::CapturedLog log;
  // Keeps the disconnect from finishing, so the quit has to go on by its own time limit.
  fixture_->connection->holdAbort = true;
  QElapsedTimer timer;
  timer.start();
  auto window = fixture_->container().notifier(windowNotifierProvider);
  // Calls the quit directly, so the measured time holds no mouse waits. At the limit of two
  // seconds it logs the failure and still removes the icon and closes the window.
  await(window->quitApp());
  const auto elapsed = timer.elapsed();
  EXPECT_GE(elapsed, 1900);  // a coarse timer may fire up to 5 % early
  EXPECT_LT(elapsed, 3000);
  EXPECT_TRUE(log.has("WindowNotifier", "error aborting connection on quit"));
  EXPECT_FALSE(fixture_->trayPlugin().isInstalled());
  EXPECT_FALSE(fixture_->window().isVisible());
  // Lets the held disconnect go before the fixture is torn down.
  fixture_->connection->holdAbort = false;
}

TEST_F(DesktopShellTest, ALeftClickOnTheIconHidesAndShowsTheWindow) {
  ASSERT_TRUE(fixture_->window().isVisible());
  // One click hides and the next shows. The pause inside click() keeps the pair from arriving as a
  // double click.
  mouse_.click(iconCentre(), 1);
  EXPECT_TRUE(spinUntil([&] { return !fixture_->window().isVisible(); }, 5s));
  mouse_.click(iconCentre(), 1);
  EXPECT_TRUE(spinUntil([&] { return fixture_->window().isVisible(); }, 5s));
}

TEST_F(DesktopShellTest, CloseAsksOnceAndKeepRunningRemembered) {
  pressCloseButton();
  ASSERT_TRUE(spinUntil([&] { return shown("closeDialogTitle") != nullptr; }, 5s));
  EXPECT_TRUE(fixture_->window().isVisible());
  EXPECT_EQ(shown("closeDialogTitle")->property("text").toString(), "Keep Vesk VPN running?");
  EXPECT_EQ(shown("closeDialogBody")->property("text").toString(),
            "It stays in the system tray. Exit closes it completely.");
  // A second close while the dialog is open shows no second dialog.
  pressCloseButton();
  // Counts the open dialogs in the notifier, because a second one with the same object names could
  // go unnoticed by shown().
  EXPECT_EQ(fixture_->container().read(dialogNotifierProvider)->count(), 1);
  // The connection comes up while the dialog is open: the wording follows.
  fixture_->setStatus(ShellConnectionStatus::connected);
  EXPECT_TRUE(spinUntil([&] {
    return shown("closeDialogBody")->property("text").toString() ==
           "It stays connected in the system tray. Exit disconnects and closes it.";
  }));
  clickItem(shown("closeDialogRemember"));
  // The tick must be registered before the choice is made, as the choice reads it to decide what
  // to store.
  ASSERT_TRUE(
      spinUntil([&] { return shown("closeDialogRemember")->property("checked").toBool(); }));
  clickItem(shown("closeDialogKeepRunning"));
  EXPECT_TRUE(spinUntil([&] { return !fixture_->window().isVisible(); }, 5s));
  EXPECT_EQ(fixture_->container().read(actionAtCloseProvider()), ActionsAtClosing::hide);
  EXPECT_EQ(fixture_->container().read(dialogNotifierProvider)->count(), 0);
  // The next close hides at once.
  fixture_->window().show();
  // The window has to be back on the screen before the second close, or the wait for it to hide
  // would prove nothing.
  ASSERT_TRUE(spinUntil([&] { return fixture_->window().isExposed(); }));
  pressCloseButton();
  EXPECT_TRUE(spinUntil([&] { return !fixture_->window().isVisible(); }, 5s));
  EXPECT_EQ(fixture_->container().read(dialogNotifierProvider)->count(), 0);
  // Keeping the app running must leave the connection alone on both closes.
  EXPECT_EQ(fixture_->connection->aborts, 0);
}

TEST_F(DesktopShellTest, ExitInTheDialogQuits) {
  pressCloseButton();
  ASSERT_TRUE(spinUntil([&] { return shown("closeDialogExit") != nullptr; }, 5s));
  clickItem(shown("closeDialogExit"));
  EXPECT_TRUE(spinUntil([&] { return !fixture_->window().isVisible(); }, 5s));
  // The dialog's exit takes the full quit sequence: one disconnect, then icon and window go.
  EXPECT_EQ(fixture_->connection->aborts, 1);
  EXPECT_FALSE(fixture_->trayPlugin().isInstalled());
  // Not remembered: the choice was not ticked.
  EXPECT_EQ(fixture_->container().read(actionAtCloseProvider()), ActionsAtClosing::ask);
}

TEST_F(DesktopShellTest, AClickOutsideTheDialogChoosesNothing) {
  pressCloseButton();
  ASSERT_TRUE(spinUntil([&] { return shown("closeDialogTitle") != nullptr; }, 5s));
  // 5 px in from the window's corner is inside the window but clear of the centred dialog.
  const auto corner = fixture_->window().mapToGlobal(QPoint(5, 5));
  mouse_.click(corner, 1);
  EXPECT_TRUE(
      spinUntil([&] { return fixture_->container().read(dialogNotifierProvider)->count() == 0; }));
  // Dismissing the dialog is neither of its choices, so the window stays and the connection is
  // kept.
  EXPECT_TRUE(fixture_->window().isVisible());
  EXPECT_EQ(fixture_->connection->aborts, 0);
  // The flag is cleared: the next close asks again.
  pressCloseButton();
  EXPECT_TRUE(spinUntil([&] { return shown("closeDialogTitle") != nullptr; }, 5s));
}

TEST_F(DesktopShellTest, StoredExitQuitsAtOnce) {
  // Waits for the choice to be stored, so the close that follows finds it and does not ask.
  await(fixture_->container()
            .notifier(actionAtCloseProvider())
            ->updatePreference(ActionsAtClosing::exit));
  pressCloseButton();
  EXPECT_TRUE(spinUntil([&] { return !fixture_->window().isVisible(); }, 5s));
  EXPECT_EQ(fixture_->connection->aborts, 1);
}

TEST_F(DesktopShellTest, WithoutTheTrayIconTheWindowIsNeverHidden) {
  // Removes the icon while the tray host goes on running, so a hidden window could no longer be
  // brought back from the tray.
  fixture_->trayPlugin().destroy();
  ASSERT_FALSE(fixture_->trayPlugin().isInstalled());
  // A stored "hide" asks instead, and "Keep running" minimises.
  await(fixture_->container()
            .notifier(actionAtCloseProvider())
            ->updatePreference(ActionsAtClosing::hide));
  pressCloseButton();
  ASSERT_TRUE(spinUntil([&] { return shown("closeDialogKeepRunning") != nullptr; }, 5s));
  clickItem(shown("closeDialogKeepRunning"));
  // A minimised window can still be reached from the desktop and counts as visible to Qt, which
  // the next check relies on.
  EXPECT_TRUE(spinUntil([&] { return fixture_->windowPlugin().isMinimized(); }, 5s));
  EXPECT_TRUE(fixture_->window().isVisible());
  EXPECT_EQ(fixture_->connection->aborts, 0);
}

// attachRoot() is not called here, so there is no interface to show the close dialog and the
// choice falls to whether the tray icon exists.
TEST(DesktopShellNoNavigatorTest, ACloseBeforeTheInterfaceHidesWithATrayAndQuitsWithout) {
  TrayHost host;
  ASSERT_TRUE(host.ready());
  {
    // The inner block ends the shell while the tray host is still running, in the same order as
    // TearDown().
    ShellFixture fixture;
    await(fixture.container().future(windowNotifierProvider));
    await(fixture.container().future(systemTrayNotifierProvider));
    ASSERT_TRUE(spinUntil([&] { return fixture.trayPlugin().isInstalled(); }));
    QCoreApplication::postEvent(&fixture.window(), new QCloseEvent);
    EXPECT_TRUE(spinUntil([&] { return !fixture.window().isVisible(); }, 5s));
    EXPECT_TRUE(fixture.trayPlugin().isInstalled());
    EXPECT_EQ(fixture.connection->aborts, 0);

    // Second half: the icon is taken away and the window hidden by the first close is shown again,
    // so the same event now meets a shell without a tray.
    fixture.trayPlugin().destroy();
    fixture.window().show();
    ASSERT_TRUE(spinUntil([&] { return fixture.window().isExposed(); }));
    QCoreApplication::postEvent(&fixture.window(), new QCloseEvent);
    // With no tray and no dialog to ask in, the close runs the quit sequence, so the disconnect
    // count goes from 0 to 1 before the window closes.
    EXPECT_TRUE(spinUntil([&] { return fixture.connection->aborts == 1; }, 5s));
    EXPECT_TRUE(spinUntil([&] { return !fixture.window().isVisible(); }, 5s));
  }
}

}  // namespace
}  // namespace vesk::ui
