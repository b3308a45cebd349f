/*
 * Exercises toasts from the controller that queues and times them to the layer that draws them.
 * Tests of timing use the controller alone, while tests of placement, motion and clicks load a
 * ToastLayer bound to that controller and look up its items by name. A dismissed toast leaves in
 * two steps: it stops counting as visible, then its row and item go, so the tests wait for each
 * separately. Reduced motion is a setting of the shared Theme, and tests that turn it on turn it
 * off at the end.
 */
#include <gtest/gtest.h>

#include "account/notices/in_app_notification_controller.h"
#include "qml_harness.h"
#include "ui/theme/theme.h"

namespace vesk::ui {
namespace {

using account::InAppNotificationController;
using account::NotificationType;
using namespace std::chrono_literals;

class ToastTest : public ::testing::Test {
 protected:
  // Can be called repeatedly in one test: the view is replaced, while the controller and any
  // toasts it still holds carry over to the new one.
  void show(int width, int height) {
    harness = std::make_unique<testing::QmlHarness>(width, height);
    harness->load(R"(
      import QtQuick
      import Vesk.Ui
      ToastLayer { })",
                  {{"controller", QVariant::fromValue(&controller)}});
  }
  QList<QQuickItem*> toasts() const { return harness->findAll("toast"); }

  // Declared before the harness so that it is destroyed after it; the loaded layer holds a pointer
  // to this controller.
  InAppNotificationController controller;
  std::unique_ptr<testing::QmlHarness> harness;
};

TEST_F(ToastTest, ASecondToastSendsTheFirstAwaySoOneStays) {
  show(1280, 720);
  controller.showToast("first");
  controller.showToast("second");
  EXPECT_EQ(controller.message(), "second");
  harness->settle(50ms);
  // At 50 ms the first toast is still on its way out, so two items exist although the controller
  // already reports the second message.
  EXPECT_EQ(toasts().size(), 2);
  EXPECT_TRUE(testing::spinUntil([&] { return toasts().size() == 1; }, 1s));
  EXPECT_EQ(harness->findAll("toastMessage").first()->property("text").toString(), "second");
}

TEST_F(ToastTest, ErrorNoticeStaysFiveSecondsAndInfoThree) {
  account::showErrorNotice(controller, "failed");
  EXPECT_EQ(controller.type(), NotificationType::error);
  // The remaining time is already running down, so the check allows 100 ms below the full five
  // seconds.
  EXPECT_GT(controller.remaining(), 4900ms);
  account::showSuccessToast(controller, "done");
  EXPECT_EQ(controller.type(), NotificationType::success);
  EXPECT_LE(controller.remaining(), 3000ms);
  EXPECT_GT(controller.remaining(), 2900ms);
}

TEST_F(ToastTest, APausedToastKeepsItsTimeAndClosesAfterTheRest) {
  controller.showToast("held", 300ms);
  const int id = controller.data(controller.index(0), InAppNotificationController::IdRole).toInt();
  testing::spinFor(100ms);
  controller.pause(id);
  // The pause outlasts the toast's whole 300 ms, so it could not still be visible if time kept
  // running. About 100 ms were used before the pause, which leaves at most 200 ms.
  testing::spinFor(400ms);
  EXPECT_TRUE(controller.visible());
  const auto left = controller.remaining();
  EXPECT_GT(left, 100ms);
  EXPECT_LE(left, 200ms);
  controller.resume(id);
  EXPECT_TRUE(testing::spinUntil([&] { return !controller.visible(); }, 1s));
  // Closing a toast that has already gone does nothing.
  controller.dismiss(id);
  EXPECT_TRUE(testing::spinUntil([&] { return controller.count() == 0; }, 1s));
  controller.dismiss(id);
  EXPECT_EQ(controller.count(), 0);
}

TEST_F(ToastTest, PlacementFollowsTheWindowWidth) {
  struct Case {
    int width;
    double toastWidth;
    double bottomMargin;
  };
  Theme::instance().setReducedMotion(true);
  // At 400 the toast is 368 wide, so x is (400 - 368) / 2 = 16. At 700 and 1280 the width stays at
  // 480, giving x = 110 and 400, and the bottom margin drops from 92 to 24.
  for (const auto& [width, toastWidth, margin] :
       {Case{400, 368, 92}, Case{1280, 480, 24}, Case{700, 480, 24}}) {
    show(width, 720);
    controller.showToast("placed");
    harness->settle(350ms);
    ASSERT_FALSE(toasts().isEmpty());
    auto* toast = toasts().last();
    EXPECT_DOUBLE_EQ(toast->width(), toastWidth);
    EXPECT_DOUBLE_EQ(toast->x(), (width - toastWidth) / 2);
    EXPECT_NEAR(toast->y() + toast->height(), 720 - margin, 0.5) << width;
    // The controller outlives each view, so its toasts are cleared before the next width is shown.
    controller.dismissAll();
    harness->settle(300ms);
  }
  Theme::instance().setReducedMotion(false);
}

// Entering, the toast starts 15 % of its height below its place; with reduced motion it only
// fades.
TEST_F(ToastTest, SlidesInFromBelowUnlessMotionIsReduced) {
  Theme::instance().setReducedMotion(false);
  show(1280, 720);
  controller.showToast("sliding");
  harness->settle(16ms);
  auto* toast = toasts().last();
  const double rest = 720 - 24 - toast->height();
  EXPECT_GT(toast->y(), rest + 0.5);
  // The upper bound is the 15 % starting offset plus half a pixel for rounding; for a toast 60
  // high that is 9.5 below its place.
  EXPECT_LE(toast->y(), rest + 0.15 * toast->height() + 0.5);
  harness->settle(350ms);
  EXPECT_NEAR(toast->y(), rest, 0.5);
  EXPECT_DOUBLE_EQ(toast->opacity(), 1);

  controller.dismissAll();
  harness->settle(300ms);
  Theme::instance().setReducedMotion(true);
  controller.showToast("fading");
  harness->settle(16ms);
  toast = toasts().last();
  EXPECT_NEAR(toast->y(), 720 - 24 - toast->height(), 0.5);
  Theme::instance().setReducedMotion(false);
}

TEST_F(ToastTest, TheCloseButtonDismissesAtOnce) {
  show(1280, 720);
  // Ten seconds is far longer than the test runs, so only the button can have closed the toast.
  controller.showToast("closable", 10s);
  harness->settle(300ms);
  auto* close = harness->findVisible("toastClose");
  ASSERT_NE(close, nullptr);
  harness->click(close);
  EXPECT_FALSE(controller.visible());
}

}  // namespace
}  // namespace vesk::ui
