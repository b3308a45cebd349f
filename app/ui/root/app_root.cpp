#include "ui/root/app_root.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "account/notices/in_app_notification_controller.h"
#include "account/watch/account_services.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "ui/router/app_router.h"
#include "ui/theme/app_theme_mode.h"
#include "ui/theme/breakpoint_notifier.h"
#include "ui/tray/system_tray_notifier.h"
#include "updates/app_update/update_services.h"
#include "vesk/engine/view_host.h"

namespace vesk::ui {
namespace {

// A listener that only keeps its provider alive.
template <class P>
foundation::ProviderSubscription keepAlive(foundation::ProviderContainer& container,
                                           const P& provider) {
  using S = typename P::StateType;
  return container.listen(provider, [](const S*, const S&) {});
}

QString lifecycleName(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return "resumed";
    case Qt::ApplicationInactive:
      return "inactive";
    case Qt::ApplicationHidden:
      return "hidden";
    case Qt::ApplicationSuspended:
      return "paused";
  }
  return "detached";
}

}  // namespace

AppRoot::AppRoot(foundation::ProviderContainer& container, engine::ViewHost& view)
    : container_(container), view_(view) {
  routeName_ = container_.read(goRouterNotiferProvider);
  subscriptions_.push_back(container_.listen(goRouterNotiferProvider,
                                             [this](const std::string*, const std::string& route) {
                                               routeName_ = route;
                                               emit routeChanged();
                                             }));
  subscriptions_.push_back(
      container_.listen(themePreferencesProvider,
                        [this](const AppThemeMode*, const AppThemeMode&) { emit themeChanged(); }));
  subscriptions_.push_back(
      keepAlive(container_, profiles::foregroundProfilesUpdateNotifierProvider));
  subscriptions_.push_back(container_.listen(
      profiles::hasAnyProfileProvider,
      [this](const foundation::AsyncValue<bool>*, const foundation::AsyncValue<bool>& next) {
        followProfilePresence(next.valueOr(false));
      },
      true));
}

AppRoot::~AppRoot() {
  profileServices_.clear();
  subscriptions_.clear();
}

void AppRoot::followProfilePresence(bool hasProfile) {
  if (!hasProfile) {
    profileServices_.clear();
    return;
  }
  if (!profileServices_.empty()) return;
  profileServices_.push_back(keepAlive(container_, systemTrayNotifierProvider));
  profileServices_.push_back(keepAlive(container_, account::notificationMonitorProvider));
  profileServices_.push_back(keepAlive(container_, account::expiryWatchdogProvider));
  profileServices_.push_back(keepAlive(container_, account::accountRedirectProvider));
  profileServices_.push_back(keepAlive(container_, updates::rulesetUpdaterProvider));
  profileServices_.push_back(keepAlive(container_, updates::appUpdateCheckerProvider));
}

void AppRoot::attach() {
  auto* engine = view_.qmlEngine();
  engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/AppRoot.qml")));
  auto* object =
      component.createWithInitialProperties({{"root", QVariant::fromValue<QObject*>(this)}});
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    foundation::namedLogger("app").error("interface error: cannot build the root view: " +
                                         component.errorString().toStdString());
    delete object;
    return;
  }
  view_.attachRootItem(item);
  auto* window = view_.window();
  QObject::connect(window, &QQuickWindow::widthChanged, this,
                   [this, window] { onWidth(window->width()); });
  onWidth(window->width());
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState state) { onLifecycleState(lifecycleName(state)); });
  onLifecycleState(lifecycleName(QGuiApplication::applicationState()));
}

QString AppRoot::fontFamily() const { return persian_ ? "Shabnam" : "Geist"; }

QString AppRoot::themeMode() const {
  return QString::fromStdString(foundation::enumName(container_.read(themePreferencesProvider)));
}

QObject* AppRoot::toasts() const {
  return container_.read(account::inAppNotificationControllerProvider).get();
}

int AppRoot::toastWidth() const { return static_cast<int>(std::min(width_ - 32, 480.0)); }

int AppRoot::toastBottomMargin() const {
  return breakpoint_ && foundation::isMobile(*breakpoint_) ? 92 : 24;
}

void AppRoot::onLifecycleState(const QString& state) {
  const auto logger = foundation::loggerFor(*this);
  logger.info("current app state");
  logger.info("AppLifecycleState." + state.toStdString());
  if (state != "resumed") return;
  if (container_.read(profiles::hasAnyProfileProvider).valueOr(false))
    container_.notifier(account::expiryWatchdogProvider)->recheckExpiry();
}

void AppRoot::onWidth(double width) {
  width_ = width;
  const auto breakpoint = foundation::breakpointForWidth(width);
  emit layoutChanged();
  if (breakpoint_ == breakpoint) return;
  breakpoint_ = breakpoint;
  // Published after the frame, as the layout that produced it has settled by then.
  QTimer::singleShot(0, this, [this, breakpoint] {
    auto notifier = container_.notifier(activeBreakpointNotifierProvider);
    if (container_.read(activeBreakpointNotifierProvider) != breakpoint) notifier->set(breakpoint);
  });
}

void AppRoot::setLocale(QString name, bool persian, bool rightToLeft) {
  localeName_ = std::move(name);
  persian_ = persian;
  rightToLeft_ = rightToLeft;
  emit localeChanged();
}

}  // namespace vesk::ui
