#pragma once

// The account screens on the real engine window, offscreen, over the stand-in account service and
// subscription server, the stand-in core, the real database, preferences and secure store: a
// test clicks and types through the screens as a user would.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include "account/verdict/account_state_notifier.h"
#include "account/watch/profile_refresh.h"
#include "account_world.h"
#include "module/translations_step.h"
#include "shell_fixture.h"
#include "ui/root/app_root.h"

namespace vesk::ui::test {

using account::test::Json;

class AccountScreenTest : public profiles::test::FetchTest {
 protected:
  // `realRefresh`: the forced refresh asks the stand-in subscription server, as in the app;
  // otherwise the test counts the requests and answers them itself (onRefresh_).
  void start(Json account, bool realRefresh = false) {
    engine_ = testing::shellEngine();
    std::vector<foundation::Override> overrides;
    if (!realRefresh)
      overrides.push_back(account::profileRefreshProvider.overrideWithValue(
          std::make_shared<account::ProfileRefresh>(
              account::ProfileRefresh{.force = [this]() -> QCoro::Task<void> {
                ++refreshes_;
                if (onRefresh_) onRefresh_();
                co_return;
              }})));
    world_ =
        std::make_unique<account::test::AccountWorld>(std::move(account), std::move(overrides));
    auto& container = world_->container();
    view().window()->resize(800, 1000);
    view().window()->show();
    root_ = std::make_unique<AppRoot>(container, view());
    locale_ = app::applyLocale(container, *root_);
    root_->attach();
    view().allowFirstFrame();
    ASSERT_TRUE(testing::spinUntil([&] { return !root_->router()->booting(); }));
    testing::spinFor(std::chrono::milliseconds(50));
  }
  void TearDown() override {
    if (card_) delete card_;
    if (engine_) {
      view().attachRootItem(nullptr);
      view().window()->hide();
    }
    locale_ = {};
    root_.reset();
    world_.reset();
    FetchTest::TearDown();
  }

  engine::ViewHost& view() const { return *engine::viewHostOf(engine_); }
  QQuickWindow& window() { return *view().window(); }
  foundation::ProviderContainer& container() { return world_->container(); }
  AppRouter& router() { return *root_->router(); }
  account::test::AccountWorld& world() { return *world_; }

  // Waits until the router shows the route named `name`.
  bool onScreen(const QString& name, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const bool reached = testing::spinUntil([&] { return router().routeName() == name; }, limit);
    if (!reached)
      ADD_FAILURE() << "on " << router().location().toStdString() << " ("
                    << router().routeName().toStdString() << "), not on " << name.toStdString();
    return reached;
  }

  // The first visible item named `name` in the window, popups included.
  QQuickItem* item(const QString& name) const {
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      if (found) return;
      if (at->objectName() == name && at->isVisible()) {
        found = at;
        return;
      }
      for (auto* child : at->childItems()) walk(child);
    };
    auto* top = view().window()->contentItem();
    walk(top->parentItem() ? top->parentItem() : top);
    return found;
  }
  bool shown(const QString& name) const { return item(name) != nullptr; }
  bool waitShown(const QString& name,
                 std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    return testing::spinUntil([&] { return shown(name); }, limit);
  }
  QString textOf(const QString& name) const {
    auto* found = item(name);
    return found ? found->property("text").toString() : QString();
  }

  // A click in the middle of the item, through the window.
  void click(const QString& name) {
    // A page that has just come is laid out in its first frames: until then an item may still
    // lie where it was made.
    // A page that slides in takes no input until it stands: the item must have kept its place
    // for a while.
    QPoint centre(-1, -1);
    QElapsedTimer still;
    still.start();
    const bool ready = testing::spinUntil([&] {
      auto* target = item(name);
      if (!target) return false;
      const auto at =
          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
      if (at != centre) {
        centre = at;
        still.restart();
      }
      return still.elapsed() >= 100 && QRect(QPoint(0, 0), window().size()).contains(centre);
    });
    ASSERT_TRUE(ready) << name.toStdString() << " is not shown inside the window";
    QTest::mouseClick(&window(), Qt::LeftButton, {}, centre);
    testing::spinFor(std::chrono::milliseconds(30));
  }
  // Types `text` into the form field named `field`, replacing what it held, key by key.
  void type(const QString& field, const QString& text) {
    auto* input = item(field + "Input");
    ASSERT_TRUE(input) << "no field " << field.toStdString();
    input->setProperty("text", QString());
    input->forceActiveFocus();
    for (const QChar key : text)
      QTest::sendKeyEvent(QTest::Click, &window(), Qt::Key_unknown, QString(key), Qt::NoModifier);
    testing::spinFor(std::chrono::milliseconds(10));
    ASSERT_EQ(input->property("text").toString(), text);
  }
  // The key of the field's done (or next) action.
  void pressEnter(const QString& field) {
    auto* input = item(field + "Input");
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    QTest::keyClick(&window(), Qt::Key_Return);
    testing::spinFor(std::chrono::milliseconds(30));
  }
  QString toast() const { return root_->toasts()->message(); }
  QString toastType() const { return root_->toasts()->typeName(); }

  // The settings screen's subscription card, placed over the page as the settings screen places
  // it.
  void showSubscriptionCard() {
    QQmlComponent component(view().qmlEngine());
    component.setData(
        "import QtQuick\nimport Vesk.Ui\nSubscriptionCard { width: 420; x: 16; y: 16 }",
        QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/qml/TestCard.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    card_ = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(card_);
    card_->setParentItem(window().contentItem());
    card_->setZ(10);
    testing::spinFor(std::chrono::milliseconds(50));
  }

  // Signs the scenario's user in through the sign-in screen.
  void signInThroughTheScreen() {
    router().push(QStringLiteral("/auth/login"));
    ASSERT_TRUE(onScreen("login"));
    type("signInEmail", account::test::kEmail);
    type("signInPassword", account::test::kPassword);
    click("signInSubmit");
    ASSERT_TRUE(onScreen("home", std::chrono::seconds(60)));
    ASSERT_TRUE(world_->storedToken());
  }

  void setVerdict(account::AccountState verdict) {
    container().notifier(account::accountStateNotifierProvider)->setState(std::move(verdict));
    testing::spinFor(std::chrono::milliseconds(30));
  }

  int refreshes_ = 0;
  std::function<void()> onRefresh_;

 private:
  VeskEngineRef engine_ = nullptr;
  std::unique_ptr<account::test::AccountWorld> world_;
  std::unique_ptr<AppRoot> root_;
  foundation::ProviderSubscription locale_;
  QQuickItem* card_ = nullptr;
};

}  // namespace vesk::ui::test
