/*
 * Loads small QML scenes into a test window and checks what the components do there: geometry,
 * painted pixels, text direction, focus and clicks. Plain layout, suggestion and direction
 * functions are tested beside them with worked numbers. A scene comes from inline text, its items
 * are found by objectName and read through their properties, and handlers in the scene write to
 * properties of the root item that the test reads back. Several scenes run both mirrored and
 * unmirrored.
 */
#include <gtest/gtest.h>

#include "qml_harness.h"
#include "ui/components/divided_column.h"
#include "ui/components/layout_rules.h"
#include "ui/components/suggestions.h"
#include "ui/components/text_direction.h"
#include "ui/theme/theme.h"

namespace vesk::ui {
namespace {

using testing::QmlHarness;

// Three rows of 40, 56 and 48: every row is 56 high, 3 x 56 + 2 dividers = 170.
TEST(DividedColumnTest, RowsTakeTheTallestHeightWithOneGapBetweenThem) {
  QmlHarness harness;
  harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Item {
      DividedColumn {
        objectName: "column"
        width: 300
        Item { objectName: "a"; implicitHeight: 40 }
        Item { objectName: "empty"; implicitHeight: 0 }
        Item { objectName: "b"; implicitHeight: 56 }
        Item { objectName: "c"; implicitHeight: 48 }
      }
    })");
  auto* column = harness.find<DividedColumn>("column");
  ASSERT_NE(column, nullptr);
  EXPECT_DOUBLE_EQ(column->implicitHeight(), 170);
  EXPECT_DOUBLE_EQ(column->rowHeight(), 56);
  EXPECT_EQ(column->visibleCount(), 3);
  EXPECT_DOUBLE_EQ(harness.find("a")->y(), 0);
  // The empty row takes no space and brings no divider of its own.
  EXPECT_DOUBLE_EQ(harness.find("empty")->height(), 0);
  // One row and one divider come first: 56 + 1 = 57. The next row starts at 2 x 57 = 114, so the
  // empty item between them adds nothing.
  EXPECT_DOUBLE_EQ(harness.find("b")->y(), 57);
  EXPECT_DOUBLE_EQ(harness.find("c")->y(), 114);
  // This row asks for 48 and is stretched to the tallest height, 56.
  EXPECT_DOUBLE_EQ(harness.find("c")->height(), 56);
  EXPECT_DOUBLE_EQ(harness.find("c")->width(), 300);
}

// The dividers start 16 px in from the leading edge: the left, or the right when mirrored.
class DividerInsetTest : public ::testing::TestWithParam<bool> {};

TEST_P(DividerInsetTest, TheInsetIsOnTheLeadingSide) {
  const bool mirrored = GetParam();
  QmlHarness harness(300, 200);
  harness.load(QString(R"(
    import QtQuick
    import Vesk.Ui
    Rectangle {
      color: "white"
      LayoutMirroring.enabled: %1
      LayoutMirroring.childrenInherit: true
      GroupedCard {
        width: 300
        Item { implicitHeight: 40 }
        Item { implicitHeight: 40 }
      }
    })")
                   .arg(mirrored ? "true" : "false")
                   .toUtf8());
  // The scene needs time to be drawn before its pixels are read from the window.
  harness.settle(std::chrono::milliseconds(100));
  const auto image = harness.window().grabWindow();
  ASSERT_FALSE(image.isNull());
  // The grabbed image is in device pixels. On a display with a scale factor of 2 it is 600 wide,
  // and the factor turns layout positions into image positions.
  const double scale = image.width() / 300.0;
  // The divider's row, just inside each edge.
  const int y = static_cast<int>(40.5 * scale);
  const auto at = [&](double x) { return image.pixelColor(static_cast<int>(x * scale), y); };
  // A point in the middle of the first 40 px row, clear of the divider, gives the plain card
  // colour to compare with.
  const auto card = image.pixelColor(static_cast<int>(150 * scale), static_cast<int>(20 * scale));
  const auto divider = at(150);
  // Stops here if the sampled row does not hit the divider; the edge checks below would then prove
  // nothing about the inset.
  ASSERT_NE(divider, card);
  // 8 px lies within the 16 px inset, so the card shows through on the leading side. The mirrored
  // counterpart is 300 - 8 = 292.
  EXPECT_EQ(at(mirrored ? 292 : 8), card);
  EXPECT_EQ(at(mirrored ? 8 : 292), divider);
}

INSTANTIATE_TEST_SUITE_P(Directions, DividerInsetTest, ::testing::Bool());

TEST(DividedColumnTest, HeightArithmetic) {
  // Empty rows count for neither height nor dividers, so a list of zeros is as high as no list. A
  // single row has no divider: 44 stays 44.
  EXPECT_DOUBLE_EQ(DividedColumn::heightFor({}), 0);
  EXPECT_DOUBLE_EQ(DividedColumn::heightFor({0, 0}), 0);
  EXPECT_DOUBLE_EQ(DividedColumn::heightFor({44}), 44);
  EXPECT_DOUBLE_EQ(DividedColumn::heightFor({40, 56, 48}), 170);
}

TEST(LayoutRulesTest, WorkedNumbers) {
  // A scaled wordmark at 0.8 of a 400 wide screen in a 300 wide column is 300 wide.
  EXPECT_DOUBLE_EQ(scaledWordmarkWidth(400, 0.8, 300), 300);
  // 0.55 x 400 = 220 fits within the 300 wide column, so the column does not limit it. At 0.8 the
  // product is 320 and the column does.
  EXPECT_DOUBLE_EQ(scaledWordmarkWidth(400, 0.55, 300), 220);
  // Toasts: 368 on a 400 wide window, 480 on a 1280 wide one; 92 above the bottom on a
  // mobile-width window and 24 otherwise.
  EXPECT_DOUBLE_EQ(toastWidth(400), 368);
  // 368 is 400 less 32. The same margin would give 1248 here, so the upper limit of 480 decides.
  EXPECT_DOUBLE_EQ(toastWidth(1280), 480);
  EXPECT_DOUBLE_EQ(toastBottomMargin(599.9), 92);
  // The edge agrees with the breakpoint classes, where 600 is the first width that is no longer
  // mobile.
  EXPECT_DOUBLE_EQ(toastBottomMargin(600), 24);
  // The account column stands at 40 % of the free height; without free height it scrolls.
  EXPECT_DOUBLE_EQ(authColumnTop(700, 400), 120);
  // The free height is 300 - 400 = -100, and 40 % of that would put the column above the window,
  // so the top stays at 0.
  EXPECT_DOUBLE_EQ(authColumnTop(300, 400), 0);
}

TEST(SuggestionsTest, FewerThanTwoMatchesOfferTheTypedTextFirst) {
  const QStringList all{"Alpha", "Beta"};
  // One entry matches, so the typed text leads, followed by the whole list and not just by the
  // match.
  EXPECT_EQ(suggestionsFor("al", all), (QStringList{"al", "Alpha", "Beta"}));
  // The letter occurs in both entries when case is ignored. Two matches are enough to leave the
  // typed text out.
  EXPECT_EQ(suggestionsFor("a", all), (QStringList{"Alpha", "Beta"}));
  EXPECT_EQ(suggestionsFor("", all), (QStringList{"Alpha", "Beta"}));
  // There is a single match here too, but the typed text equals an entry and must not appear
  // twice.
  EXPECT_EQ(suggestionsFor("Alpha", all), (QStringList{"Alpha", "Beta"}));
}

TEST(TextDirectionTest, WordCountRule) {
  EXPECT_EQ(estimateDirection(""), std::nullopt);
  // Digits carry no direction of their own, so a text of numbers gives no estimate, just as an
  // empty one does.
  EXPECT_EQ(estimateDirection("123 456"), std::nullopt);
  EXPECT_EQ(estimateDirection("hello world"), Qt::LeftToRight);
  EXPECT_EQ(estimateDirection(QString::fromUtf8("سلام دنیا")), Qt::RightToLeft);
  // Two of five strong words (40 %) is not more than 40 %.
  EXPECT_EQ(estimateDirection(QString::fromUtf8("a b c سلام دنیا")), Qt::LeftToRight);
  // Two of four words is 50 %, which is over the limit of 40 %.
  EXPECT_EQ(estimateDirection(QString::fromUtf8("a b سلام دنیا")), Qt::RightToLeft);
}

TEST(AutoDirectionTextFieldTest, PersianTextTurnsTheFieldRightToLeftAndClearingReturnsIt) {
  QmlHarness harness;
  harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Item { AutoDirectionTextField { objectName: "field"; width: 300 } })");
  auto* field = harness.find("field");
  ASSERT_NE(field, nullptr);
  // The property holds -1 while there is no estimate. Otherwise it holds the Qt::LayoutDirection
  // value, where right to left is 1.
  EXPECT_EQ(field->property("contentDirection").toInt(), -1);
  field->setProperty("text", QString::fromUtf8("سلام دنیا"));
  EXPECT_EQ(field->property("contentDirection").toInt(), 1);
  // Empty text has no estimate, so the field must drop the direction it took from the earlier
  // text.
  field->setProperty("text", QString());
  EXPECT_EQ(field->property("contentDirection").toInt(), -1);
}

TEST(ListRowTest, DisabledRowIsFadedAndIgnoresTapsAndARowWithoutActionNeverTaps) {
  QmlHarness harness;
  auto* root = harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Column {
      property int taps: 0
      width: 300
      ListRow { objectName: "off"; width: 300; title: "Off"; tappable: true; enabled: false
                onTapped: parent.taps++ }
      ListRow { objectName: "plain"; width: 300; title: "Plain"; onTapped: parent.taps++ }
      ListRow { objectName: "on"; width: 300; title: "On"; tappable: true; onTapped: parent.taps++ }
    })");
  EXPECT_DOUBLE_EQ(harness.find("off")->opacity(), 0.4);
  EXPECT_GE(harness.find("off")->height(), 48);
  // Both rows would add to the same counter, so one zero rules out a tap from either. The first is
  // disabled; the second is enabled but not marked tappable.
  harness.click(harness.find("off"));
  harness.click(harness.find("plain"));
  EXPECT_EQ(root->property("taps").toInt(), 0);
  // The same kind of click is counted on a tappable row, which shows that the zero above was not
  // caused by clicks missing their target.
  harness.click(harness.find("on"));
  EXPECT_EQ(root->property("taps").toInt(), 1);
}

TEST(ListRowTest, TheTrailingControlOfARowWithoutActionStillTakesItsClicks) {
  QmlHarness harness;
  auto* root = harness.load(R"(
    import QtQuick
    import QtQuick.Controls
    import Vesk.Ui
    Column {
      id: list
      property int taps: 0
      property int presses: 0
      width: 300
      ListRow {
        objectName: "row"; width: 300; title: "Profile"; onTapped: list.taps++
        trailing: ToolButton { objectName: "refresh"; iconName: "refresh"; onClicked: list.presses++ }
      }
    })");
  // The row is not tappable, yet it must let the click through to the control inside it. Separate
  // counters show which of the two reacted.
  harness.click(harness.find("refresh"));
  EXPECT_EQ(root->property("presses").toInt(), 1);
  harness.click(harness.find("row"));
  EXPECT_EQ(root->property("taps").toInt(), 0);
}

TEST(ButtonTest, ARightToLeftLayoutStartsTheIconAndLabelFromTheRight) {
  QmlHarness harness;
  harness.load(R"(
    import QtQuick
    import QtQuick.Controls
    import Vesk.Ui
    Item {
      LayoutMirroring.enabled: true
      LayoutMirroring.childrenInherit: true
      Button { objectName: "button"; width: 300; iconName: "mail"; text: "Sign in" }
    })");
  auto* button = harness.find("button");
  auto* content = button->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(content);
  const auto parts = content->childItems();
  // The checks below rely on the order of the children, the icon box first and the label second,
  // so their number is settled before indexing.
  ASSERT_EQ(parts.size(), 2);
  // Both boxes are mapped into the button's coordinates. Their own x values are relative to the
  // content item and could not be compared with the button's width and padding.
  const auto iconBox = parts[0]->mapRectToItem(button, parts[0]->boundingRect());
  const auto labelBox = parts[1]->mapRectToItem(button, parts[1]->boundingRect());
  EXPECT_GT(iconBox.left(), labelBox.right());
  // The icon must sit right against the right padding and not merely to the right of the label.
  // One pixel is allowed for rounding.
  EXPECT_NEAR(iconBox.right(), button->width() - button->property("rightPadding").toReal(), 1);
}

// One direction and the fill position expected for it. A quarter of 200 is 50 wide, so the fill
// starts at 0 normally and at 200 - 50 = 150 when mirrored.
struct ProgressCase {
  bool mirrored;
  double left;  // where the fill of a quarter of 200 starts
};

class ProgressBarTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressBarTest, TheFillGrowsFromTheLinesStart) {
  QmlHarness harness;
  harness.load(QString(R"(
    import QtQuick
    import QtQuick.Controls
    import Vesk.Ui
    Item {
      LayoutMirroring.enabled: %1
      LayoutMirroring.childrenInherit: true
      ProgressBar { objectName: "bar"; width: 200; value: 0.25 }
    })")
                   .arg(GetParam().mirrored ? "true" : "false")
                   .toUtf8());
  auto* bar = harness.find("bar");
  ASSERT_TRUE(bar);
  auto* content = bar->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(content);
  // The fill is taken as the sole child of the content item, so a second child would make the
  // choice below ambiguous.
  ASSERT_EQ(content->childItems().size(), 1);
  auto* fill = content->childItems().front();
  const auto box = fill->mapRectToItem(bar, fill->boundingRect());
  EXPECT_NEAR(box.width(), 50, 1);
  EXPECT_NEAR(box.left(), GetParam().left, 1);
}

INSTANTIATE_TEST_SUITE_P(Directions, ProgressBarTest,
                         ::testing::Values(ProgressCase{false, 0}, ProgressCase{true, 150}));

// Dialogs and menus draw on the window's overlay, outside the mirrored tree they open from, and
// still read right to left there.
TEST(PopupDirectionTest, DialogsAndMenusTakeTheDirectionOfThePlaceTheyOpenFrom) {
  // Each pass builds a new harness, so no popup or direction carries over. The streamed flag tells
  // which pass failed.
  for (const bool mirrored : {false, true}) {
    QmlHarness harness;
    harness.load(QString(R"(
      import QtQuick
      import QtQuick.Controls
      import Vesk.Ui
      Item {
        LayoutMirroring.enabled: %1
        LayoutMirroring.childrenInherit: true
        Item {
          anchors.fill: parent
          DialogFrame {
            VText { objectName: "line"; width: 300; text: "Title" }
          }
          Menu {
            visible: true
            MenuItem { objectName: "menuItem"; text: "Default" }
          }
        }
      })")
                     .arg(mirrored ? "true" : "false")
                     .toUtf8());
    harness.settle(std::chrono::milliseconds(100));
    auto* line = harness.find("line");
    auto* menuItem = harness.find("menuItem");
    ASSERT_TRUE(line && menuItem) << mirrored;
    // Qt keeps horizontalAlignment as it was set and reports the mirrored outcome in
    // effectiveHorizontalAlignment, so the effective value is the one to read.
    const auto alignment = line->property("effectiveHorizontalAlignment").toInt();
    EXPECT_EQ(alignment, mirrored ? Qt::AlignRight : Qt::AlignLeft) << mirrored;
    EXPECT_EQ(menuItem->property("mirrored").toBool(), mirrored);
  }
}

TEST(NoticeCardTest, ToneGivesTheIconColourAndAGivenIconKeepsIt) {
  // The theme is one shared instance, so the mode is fixed before the scene loads. The colours
  // below are then compared with that same palette.
  Theme::instance().setMode(Theme::Mode::dark, false);
  QmlHarness harness;
  harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Column {
      NoticeCard { objectName: "info"; width: 300; message: "i" }
      NoticeCard { objectName: "warn"; width: 300; tone: "warning"; message: "w" }
      NoticeCard { objectName: "danger"; width: 300; tone: "danger"; iconName: "mail"; message: "d" }
    })");
  const auto& palette = Theme::instance().palette()->value();
  // The search starts inside the named card because the icon has the same objectName in each of
  // the three.
  auto iconOf = [&](const char* name) {
    return harness.find(name)->findChild<QObject*>("noticeIcon");
  };
  EXPECT_EQ(iconOf("info")->property("color").value<QColor>(), palette.accentForeground);
  EXPECT_EQ(iconOf("warn")->property("color").value<QColor>(), palette.warning);
  EXPECT_EQ(iconOf("danger")->property("color").value<QColor>(), palette.danger);
  // A given iconName replaces the picture alone; the colour still comes from the tone. Without
  // one, the warning tone brings its own icon.
  EXPECT_EQ(iconOf("danger")->property("name").toString(), "mail");
  EXPECT_EQ(iconOf("warn")->property("name").toString(), "warning");
}

// A code gives a badge with the code in capitals (a circle, or corners of 22 % of the size); no
// code gives the globe.
TEST(CountryFlagTest, CodeBadgeByShapeAndGlobeWithoutCode) {
  QmlHarness harness;
  harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Column {
      CountryFlag { objectName: "round"; countryCode: "de"; size: 32 }
      CountryFlag { objectName: "square"; countryCode: "NL"; size: 28; circle: false }
      CountryFlag { objectName: "none"; countryCode: " "; size: 32 }
    })");
  // The parts have the same objectName in each flag, so they are looked up below the flag they
  // belong to.
  auto partOf = [&](const char* flag, const char* part) {
    return harness.find(flag)->findChild<QQuickItem*>(part);
  };
  EXPECT_EQ(partOf("round", "countryFlagCode")->property("text").toString(), "DE");
  // A circle has a radius of half its size: 32 / 2 = 16.
  EXPECT_DOUBLE_EQ(partOf("round", "countryFlagBadge")->property("radius").toDouble(), 16);
  EXPECT_FALSE(partOf("round", "countryFlagGlobe")->isVisible());
  EXPECT_DOUBLE_EQ(harness.find("square")->width(), 28);
  // 22 % of 28 is 6.16. The small tolerance takes up floating-point rounding.
  EXPECT_NEAR(partOf("square", "countryFlagBadge")->property("radius").toDouble(), 6.16, 1e-9);
  // The code given is a single space, so a blank code counts as none.
  EXPECT_FALSE(partOf("none", "countryFlagBadge")->isVisible());
  EXPECT_TRUE(partOf("none", "countryFlagGlobe")->isVisible());
}

TEST(NavigationSidebarTest, WidthAndBorderSideFollowTheDirection) {
  QmlHarness harness;
  harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Item {
      NavigationSidebar { objectName: "ltr"; height: 400; expanded: true
        destinations: [{icon: "home", label: "Home"}, {icon: "settings", label: "Settings"}] }
      NavigationSidebar { objectName: "rtl"; x: 300; height: 400; expanded: false
        LayoutMirroring.enabled: true
        destinations: [{icon: "home", label: "Home"}] }
    })");
  auto* ltr = harness.find("ltr");
  auto* rtl = harness.find("rtl");
  // The width follows the expanded flag, 240 open and 72 collapsed, while the side of the border
  // follows the direction.
  EXPECT_DOUBLE_EQ(ltr->width(), 240);
  EXPECT_DOUBLE_EQ(rtl->width(), 72);
  // The border is 1 px wide on the trailing edge: 240 - 1 = 239. Mirrored, that edge is at 0.
  EXPECT_DOUBLE_EQ(ltr->findChild<QQuickItem*>("sidebarBorder")->x(), 239);
  EXPECT_DOUBLE_EQ(rtl->findChild<QQuickItem*>("sidebarBorder")->x(), 0);
}

// The account layout: the column is at most 480 wide and centred; without a title the body
// starts 32 px under the wordmark; a short window scrolls the column and keeps the footer.
TEST(AuthPageLayoutTest, ColumnPlacementAndScrollingWithTheFooterKept) {
  QmlHarness harness(1000, 800);
  auto* root = harness.load(R"(
    import QtQuick
    import QtQuick.Controls
    import Vesk.Ui
    AuthPageLayout {
      objectName: "layout"
      Rectangle { objectName: "block"; width: 100; height: 200 }
      footer: Button { objectName: "footerButton"; text: "Accept" }
    })");
  auto* column = harness.find("authColumn");
  ASSERT_NE(column, nullptr);
  EXPECT_DOUBLE_EQ(column->width(), 480);
  // The window is 1000 wide, which leaves 520 beside the column and so 260 on each side.
  EXPECT_DOUBLE_EQ(column->x(), (1000 - 480) / 2.0);
  auto* wordmark = harness.find("authWordmark");
  auto* body = harness.find("authBody");
  EXPECT_DOUBLE_EQ(body->y() - (wordmark->y() + wordmark->height()), 32);
  auto* scroll = harness.find("authScroll");
  // The free height is measured in the scroll area and not in the window, because the footer takes
  // its share of the window first.
  const double free = scroll->height() - column->implicitHeight();
  EXPECT_NEAR(column->y(), free * 0.4, 0.01);

  // At 300 px the column no longer fits, so it moves to the top and the content becomes higher
  // than the scroll area.
  harness.resize(1000, 300);
  EXPECT_DOUBLE_EQ(column->y(), 0);
  EXPECT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
  auto* footer = harness.find("footerButton");
  // The button's lower edge is mapped to the scene because its own y is relative to its parent. It
  // should end 24 px above the window's bottom, at 276.
  const auto bottom = footer->mapToScene(QPointF(0, footer->height())).y();
  EXPECT_NEAR(bottom, 300 - 24, 0.5);
  static_cast<void>(root);
}

// In the suggestion field Enter moves the focus to OK instead of confirming; a second Enter
// confirms with the field's text. Reset closes without a value after asking for the reset.
TEST(PreferenceValueDialogTest, EnterMovesToOkThenConfirms) {
  QmlHarness harness;
  auto* root = harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Item {
      property var result: "none"
      property int resets: 0
      PreferenceValueDialog {
        objectName: "dialog"
        width: 400
        title: "Remote DNS"
        initialValue: "udp://1.1.1.1"
        suggestions: ["Alpha", "Beta"]
        onDone: (value) => parent.result = value
        onResetRequested: parent.resets++
      }
    })");
  auto* field = harness.find("suggestionField");
  ASSERT_NE(field, nullptr);
  // Key events go to the item with active focus, so the field must hold it before Enter is sent.
  field->forceActiveFocus();
  harness.settle();
  QTest::keyClick(&harness.window(), Qt::Key_Return);
  harness.settle();
  // The property started as "none", and the done handler would have overwritten it, so the first
  // Enter confirmed nothing.
  EXPECT_EQ(root->property("result").toString(), "none");
  auto* ok = harness.find("dialogOk");
  EXPECT_TRUE(ok->hasActiveFocus());
  QTest::keyClick(&harness.window(), Qt::Key_Return);
  harness.settle();
  EXPECT_EQ(root->property("result").toString(), "udp://1.1.1.1");

  // Back to the marker text, so that the reset has to produce a done signal of its own to change
  // it.
  root->setProperty("result", "none");
  harness.click(harness.find("dialogReset"));
  EXPECT_EQ(root->property("resets").toInt(), 1);
  // A missing value from QML can reach C++ as null, invalid or empty. Each of these differs from
  // the marker "none", so the dialog did report that it was done.
  EXPECT_TRUE(root->property("result").isNull() || !root->property("result").isValid() ||
              root->property("result").toString().isEmpty());
}

TEST(ScaledWordmarkTest, NeverWiderThanItsColumn) {
  QmlHarness harness(400, 600);
  harness.load(R"(
    import QtQuick
    import Vesk.Ui
    Item { Item { width: 300; height: 200
      ScaledWordmark { objectName: "mark"; widthFactor: 0.8 } } })");
  // 0.8 of the 400 wide window is 320, more than the 300 wide parent item, so the parent's width
  // wins.
  EXPECT_DOUBLE_EQ(harness.find("mark")->implicitWidth(), 300);
}

}  // namespace
}  // namespace vesk::ui
