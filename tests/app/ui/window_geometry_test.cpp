// The main window's geometry on the real engine window, offscreen with two screens side by side
// (1280x1024 at 0,0 and 1920x1080 at 1280,0): restore, the off-screen rule with its 10 px slack,
// saving on move, resize and maximise.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "captured_log.h"
#include "qt_printers.h"
#include "shell_fixture.h"
#include "ui/window/window_notifier.h"
#include "ui/window/window_preferences.h"

namespace vesk::ui {
namespace {

using testing::await;
using testing::ShellFixture;
using testing::spinUntil;
using namespace std::chrono_literals;

// The same rectangle serves as full and visible area, as if no taskbar took any space.
plugins::DisplayInfo displayAt(QRect area) { return {"d", area, area, 1.0}; }

struct DisplayRow {
  WindowPoint position;
  bool onDisplay;
  // GoogleTest prints this for a failing row; without it the row would be shown as raw bytes.
  friend void PrintTo(const DisplayRow& row, std::ostream* out) { *out << row.position.toText(); }
};

// A 600x640 window against one display of 1280x1024 at (0, 0).
const DisplayRow kDisplayRows[] = {
    {{0, 0}, true},     {{-10, -10}, true},    {{-11, 0}, false}, {{0, -11}, false},
    {{690, 394}, true}, {{691, 0}, false},     {{0, 395}, false}, {{680, 384}, true},
    {{-10, 394}, true}, {{5000, 5000}, false},
};

// The rows register as Rows/IsOnAnyDisplayTest, so the plain TEST below can use the same suite
// name without clashing.
class IsOnAnyDisplayTest : public ::testing::TestWithParam<DisplayRow> {};

// The right and bottom limits follow from the sizes: 1280 + 10 - 600 = 690 for x and 1024 + 10 -
// 640 = 394 for y. The rows {691, 0} and {0, 395} are each one pixel past them.
TEST_P(IsOnAnyDisplayTest, TheWindowMayStickOutByTenPixels) {
  const auto& row = GetParam();
  EXPECT_EQ(isOnAnyDisplay({displayAt({0, 0, 1280, 1024})}, row.position, {600, 640}),
            row.onDisplay)
      << row.position.toText();
}
INSTANTIATE_TEST_SUITE_P(Rows, IsOnAnyDisplayTest, ::testing::ValuesIn(kDisplayRows));

TEST(IsOnAnyDisplayTest, AnyDisplayWithAVisibleAreaWillDo) {
  const QList<plugins::DisplayInfo> displays{
      plugins::DisplayInfo{"none", QRect(0, 0, 4000, 4000), QRect(), 1.0},
      displayAt({-1920, 0, 1920, 1080}), displayAt({0, 0, 1280, 1024})};
  // Spans x from -1500 to -632, whole on the left display. At -400 the window would reach 468: too
  // far right for the left display and too far left for the other.
  EXPECT_TRUE(isOnAnyDisplay(displays, {-1500, 100}, {868, 668}));
  EXPECT_TRUE(isOnAnyDisplay(displays, {100, 100}, {868, 668}));
  // Across the two: on neither whole.
  EXPECT_FALSE(isOnAnyDisplay(displays, {-400, 100}, {868, 668}));
  // The display without a visible area is skipped.
  EXPECT_FALSE(isOnAnyDisplay({displays[0]}, {10, 10}, {868, 668}));
  EXPECT_FALSE(isOnAnyDisplay({}, {0, 0}, {600, 640}));
}

// `extra` is spliced in behind the first field, so it must be empty or begin with a comma; the
// result is one JSON object either way.
QByteArray storedGeometry(const char* extra) {
  return QByteArray(R"({"preferences_version":7)") + extra + "}";
}

// Runs the window's start against a preferences file written beforehand. Each test calls start()
// itself, because the stored geometry has to be in place before the notifier reads it.
class WindowGeometryTest : public ::testing::Test {
 protected:
  // `following`: the root view stands, so the user's moves are saved.
  void start(const char* extra = "", bool following = true) {
    fixture_ = std::make_unique<ShellFixture>(storedGeometry(extra));
    // Hidden first, so that visibility after the start is the notifier's doing: the first run has
    // to show the window, a silent start has to leave it hidden.
    fixture_->window().hide();
    await(fixture_->container().future(windowNotifierProvider));
    // Leaves time for window events still queued from the restore before saving is switched on.
    testing::spinFor(50ms);
    if (following) fixture_->container().notifier(windowNotifierProvider)->followGeometry();
  }
  void TearDown() override { fixture_.reset(); }
  QRect bounds() { return fixture_->windowPlugin().bounds(); }
  std::unique_ptr<ShellFixture> fixture_;
};

TEST_F(WindowGeometryTest, ScreensAreTheTwoOfTheConfiguration) {
  // An ASSERT, because the next line indexes the second screen.
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  EXPECT_EQ(QGuiApplication::screens()[1]->geometry(), QRect(1280, 0, 1920, 1080));
}

TEST_F(WindowGeometryTest, FirstRunOpensCentredAtTheDefaultSize) {
  // The capture must exist before start(), since the lines checked below are written during it.
  testing::CapturedLog log;
  start();
  EXPECT_EQ(bounds().size(), QSize(868, 668));
  EXPECT_EQ(bounds().center(), fixture_->window().screen()->availableGeometry().center());
  EXPECT_FALSE(fixture_->windowPlugin().isMaximized());
  EXPECT_TRUE(fixture_->window().isVisible());
  EXPECT_EQ(fixture_->window().minimumSize(), QSize(600, 640));
  EXPECT_TRUE(log.has("WindowNotifier", "window state. maximized: false"));
  EXPECT_TRUE(log.has("WindowNotifier", "window state. size: Size(868.0, 668.0)"));
  EXPECT_TRUE(log.has("WindowNotifier", "window state. position: centered"));
  EXPECT_TRUE(log.has("WindowNotifier", "window state. silent start: Disabled"));
  EXPECT_TRUE(log.has("WindowNotifier", "no previous position found, centering window"));
  EXPECT_TRUE(log.has("WindowNotifier", "showing app window on start"));
}

TEST_F(WindowGeometryTest, ASmallStoredSizeOpensAtTheMinimum) {
  // Both sides are below the minimum of 600x640, so each is raised to its own limit.
  start(R"(,"window_size":"500,500")");
  EXPECT_EQ(bounds().size(), QSize(600, 640));
}

TEST_F(WindowGeometryTest, AnUnreadableStoredSizeFallsBackToTheDefault) {
  // The size has two parts but no numbers, the position a number but only one part. Each falls
  // back by itself: the size to 868x668, the position to centred.
  start(R"(,"window_size":"wide,tall","window_position":"12")");
  EXPECT_EQ(bounds().size(), QSize(868, 668));
  EXPECT_EQ(bounds().center(), fixture_->window().screen()->availableGeometry().center());
}

struct PositionRow {
  const char* stored;
  bool used;
  // Read only when `used` is true; the other rows leave it at its default.
  QPoint expected;
  friend void PrintTo(const PositionRow& row, std::ostream* out) { *out << row.stored; }
};

// A 868x668 window on the left screen (1280x1024): up to 10 px outside is used, 11 px is not.
const PositionRow kPositionRows[] = {
    {"-10,-10", true, {-10, -10}},   {"-11,100", false, {}},  {"100,-11", false, {}},
    {"422,366", true, {422, 366}},   {"423,100", false, {}},  {"100,367", false, {}},
    {"1300,100", true, {1300, 100}}, {"3000,100", false, {}}, {"-5000,-5000", false, {}},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one of WindowGeometryTest.
class WindowPositionTest : public WindowGeometryTest,
                           public ::testing::WithParamInterface<PositionRow> {};

TEST_P(WindowPositionTest, AStoredPositionIsUsedOnlyOnADisplay) {
  const auto& row = GetParam();
  const auto extra =
      std::string(R"(,"window_size":"868,668","window_position":")") + row.stored + "\"";
  testing::CapturedLog log;
  start(extra.c_str());
  if (row.used) {
    EXPECT_EQ(bounds().topLeft(), row.expected);
    // The log writes whole coordinates with one decimal, so the row "-10,-10" is looked for as
    // Offset(-10.0, -10.0).
    EXPECT_TRUE(log.has("WindowNotifier", std::string("restoring window to position: ") +
                                              "Offset(" + std::to_string(row.expected.x()) +
                                              ".0, " + std::to_string(row.expected.y()) + ".0)"));
  } else {
    EXPECT_EQ(bounds().center(), fixture_->window().screen()->availableGeometry().center());
    EXPECT_TRUE(log.has("WindowNotifier", "window state. position: centered"));
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, WindowPositionTest, ::testing::ValuesIn(kPositionRows));

TEST_F(WindowGeometryTest, MovingAndResizingAreSaved) {
  start();
  fixture_->windowPlugin().setBounds(QRect(140, 90, 900, 700));
  auto& container = fixture_->container();
  EXPECT_TRUE(spinUntil([&] {
    const auto position = container.read(windowPositionProvider());
    return position && *position == WindowPoint{140, 90};
  }));
  // Read without another wait, so the size has to be stored no later than the position.
  EXPECT_EQ(container.read(windowSizeProvider()), (WindowSize{900, 700}));
  EXPECT_FALSE(container.read(windowMaximizedProvider()));
}

TEST_F(WindowGeometryTest, NothingIsSavedBeforeTheRootViewStands) {
  start("", false);
  auto& container = fixture_->container();
  fixture_->windowPlugin().setBounds(QRect(140, 90, 900, 700));
  // Long enough for an unwanted save to happen and be caught below.
  testing::spinFor(100ms);
  EXPECT_FALSE(container.read(windowPositionProvider()).has_value());
  QFile stored(fixture_->storePath(foundation::kPreferencesFileName));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  // Searches the raw file, so a stored size, position or maximised flag would each be found by the
  // start of its key.
  EXPECT_FALSE(stored.readAll().contains("window"));
  container.notifier(windowNotifierProvider)->followGeometry();
  // The origin differs from the first rectangle, so this is a real move, and 150,100 can only have
  // been saved after following began.
  fixture_->windowPlugin().setBounds(QRect(150, 100, 900, 700));
  EXPECT_TRUE(spinUntil([&] {
    const auto position = container.read(windowPositionProvider());
    return position && *position == WindowPoint{150, 100};
  }));
}

TEST_F(WindowGeometryTest, MaximisingKeepsTheNormalBoundsAndRestoringSavesThemAgain) {
  // 700x650 is above the minimum and whole on the left screen, so it is restored unchanged and can
  // be compared exactly later.
  start(R"(,"window_size":"700,650","window_position":"50,60")");
  auto& container = fixture_->container();
  fixture_->windowPlugin().maximize();
  EXPECT_TRUE(spinUntil([&] { return container.read(windowMaximizedProvider()); }));
  // The flag may change before the last move and resize events arrive. The wait gives the
  // maximised bounds their chance to overwrite the saved ones, which must not happen.
  testing::spinFor(100ms);
  EXPECT_EQ(container.read(windowSizeProvider()), (WindowSize{700, 650}));
  EXPECT_EQ(container.read(windowPositionProvider()), (WindowPoint{50, 60}));
  fixture_->windowPlugin().restore();
  EXPECT_TRUE(spinUntil([&] { return !container.read(windowMaximizedProvider()); }));
  // The same wait after restoring: the events now carry the normal bounds, so saving them must
  // give the same values again.
  testing::spinFor(100ms);
  EXPECT_EQ(container.read(windowSizeProvider()), (WindowSize{700, 650}));
  EXPECT_EQ(container.read(windowPositionProvider()), (WindowPoint{50, 60}));
}

TEST_F(WindowGeometryTest, AStoredMaximisedStateIsRestored) {
  testing::CapturedLog log;
  start(R"(,"window_maximized":true)");
  EXPECT_TRUE(fixture_->windowPlugin().isMaximized());
  EXPECT_TRUE(log.has("WindowNotifier", "restoring window to maximized state"));
}

TEST_F(WindowGeometryTest, SilentStartLeavesTheWindowHidden) {
  testing::CapturedLog log;
  start(R"(,"silent_start":true)");
  EXPECT_FALSE(fixture_->window().isVisible());
  EXPECT_TRUE(log.has("WindowNotifier", "window state. silent start: Enabled"));
  EXPECT_TRUE(log.has("WindowNotifier", "silent start, remain hidden accessible via tray"));
}

}  // namespace
}  // namespace vesk::ui
