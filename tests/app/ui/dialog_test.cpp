/*
 * Drives dialogs through a real QML layer and checks when they appear, how they close and what the
 * awaiting caller gets. `showAppDialog` suspends its caller until the host closes the dialog, so
 * the tests let the event loop run with `settle` before they look at the window. Closing by a
 * click, by the barrier or by `close` resumes the caller with an optional value. The host must be
 * attached before a dialog can be shown.
 */
#include <gtest/gtest.h>

#include "event_loop.h"
#include "qml_harness.h"
#include "ui/dialogs/dialog_host.h"

namespace vesk::ui {
namespace {

using testing::await;
using namespace std::chrono_literals;

// Shows `content` and puts what it closes with into `result`.
QCoro::Task<void> showInto(DialogHost& host, DialogContent content,
                           std::optional<std::optional<QVariant>>& result) {
  // The outer optional stays empty while the dialog is open; an inner `nullopt` means it closed
  // without a value. `host` and `result` are references, so both must outlive the task.
  result = co_await showAppDialog(host, std::move(content));
}

TEST(DialogHostTest, WithoutANavigatorNothingShowsAndTheAnswerIsNone) {
  DialogHost host;
  EXPECT_EQ(await(showAppDialog(host, {"MessageDialog", {{"title", "t"}}})), std::nullopt);
  EXPECT_EQ(host.count(), 0);
}

class DialogFrameTest : public ::testing::Test {
 protected:
  DialogFrameTest() : harness(1280, 720) {
    // On a host left detached, `showAppDialog` answers `nullopt` and shows nothing, so the tests
    // below would find no dialog.
    host.setAttached(true);
    harness.load(R"(
      import QtQuick
      import Vesk.Ui
      DialogLayer { })",
                 {{"host", QVariant::fromValue(&host)}});
  }
  QQuickItem* frame(int id) {
    for (auto* item : harness.window().findChildren<QQuickItem*>())
      if (item->objectName() == QStringLiteral("dialogFrame%1").arg(id)) return item;
    return nullptr;
  }
  QQuickItem* named(const char* name) { return harness.findVisible(name); }

  // Declared before `harness`, so it is destroyed after the QML scene that was given a pointer to
  // it.
  DialogHost host;
  testing::QmlHarness harness;
};

TEST_F(DialogFrameTest, FailureDialogIsAtMostFourHundredWideAndOkClosesWithoutAResult) {
  std::optional<std::optional<QVariant>> result;
  auto task = showInto(host, {"FailureDialog", {{"detail", "The core did not answer."}}}, result);
  harness.settle(200ms);
  ASSERT_EQ(host.count(), 1);
  auto* popup = named("dialogOk");
  ASSERT_NE(popup, nullptr);
  // A failure without a title shows only the detail and OK.
  EXPECT_EQ(named("dialogTitle"), nullptr);
  ASSERT_NE(named("dialogDetail"), nullptr);
  EXPECT_LE(named("dialogDetail")->width(), 400);
  harness.click(popup);
  EXPECT_TRUE(testing::spinUntil([&] { return result.has_value(); }, 2s));
  EXPECT_EQ(*result, std::nullopt);
  EXPECT_EQ(host.count(), 0);
  // Nothing of the dialog stays on the window: no frame, no dimmed barrier.
  harness.settle(100ms);
  EXPECT_EQ(named("dialogOk"), nullptr);
  EXPECT_EQ(named("dialogBarrier"), nullptr);
}

TEST_F(DialogFrameTest, TheBarrierClosesADismissibleDialogOnly) {
  auto first = showAppDialog(host, {"MessageDialog", {{"title", "Kept"}, {"message", "m"}}}, true);
  harness.settle(200ms);
  harness.clickAt(QPointF(20, 20));
  EXPECT_EQ(host.count(), 1);
  const auto ids = host.openIds();
  // Calling the host directly shows that it refuses the barrier itself, whatever the QML does;
  // `close` still works.
  host.barrierClicked(ids.front());
  EXPECT_EQ(host.count(), 1);
  host.close(ids.front());
  EXPECT_EQ(host.count(), 0);

  auto second = showAppDialog(host, {"MessageDialog", {{"title", "Gone"}, {"message", "m"}}});
  harness.settle(200ms);
  harness.clickAt(QPointF(20, 20));
  EXPECT_EQ(host.count(), 0);
}

TEST_F(DialogFrameTest, AVeryLongDetailScrollsInsideTheFrame) {
  QString detail;
  for (int i = 0; i < 200; ++i) detail += QStringLiteral("A line of the failure's detail. ");
  auto shown = showAppDialog(host, {"FailureDialog", {{"detail", detail}}});
  harness.settle(200ms);
  auto* scroll = named("dialogScroll");
  ASSERT_NE(scroll, nullptr);
  // The 720 px window less 48 leaves at most 672, while 200 copies of a 32-character sentence need
  // more, so the content overflows and scrolls.
  EXPECT_LE(scroll->height(), 720 - 48);
  EXPECT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
  EXPECT_LE(scroll->width(), 400);
  host.close(host.openIds().front());
}

TEST_F(DialogFrameTest, AnOptionSheetClosesWithTheChosenValue) {
  std::optional<std::optional<QVariant>> result;
  auto task =
      showInto(host,
               {"OptionSheet",
                {{"title", "Theme mode"},
                 {"options", QVariantList{QVariantMap{{"value", "light"}, {"label", "Light"}},
                                          QVariantMap{{"value", "dark"}, {"label", "Dark"}}}},
                 {"selected", "dark"}}},
               result);
  harness.settle(200ms);
  // `light` differs from the preselected `dark`, so the answer can only come from the value given
  // to `close`.
  host.close(host.openIds().front(), QString("light"));
  EXPECT_TRUE(testing::spinUntil([&] { return result.has_value(); }, 2s));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->toString(), "light");
}

}  // namespace
}  // namespace vesk::ui
