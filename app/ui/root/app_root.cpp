/*
 * Builds the root QML item and ties the interface to the app's providers. Construction publishes
 * the container to the view-models, applies the theme and starts the listeners; attach() then
 * creates the QML and connects the window and application signals, so it has to follow
 * construction. Provider changes flow into the theme and text singletons, while window width and
 * lifecycle changes flow back into providers. One set of subscriptions lasts as long as the root,
 * a second one only while a profile exists.
 */
#include "ui/root/app_root.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "account/watch/account_services.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "ui/account/account_shell_binding.h"
#include "ui/root/texts.h"
#include "ui/theme/app_theme_mode.h"
#include "ui/theme/breakpoint_notifier.h"
#include "ui/theme/theme.h"
#include "ui/tray/system_tray_notifier.h"
#include "ui/viewmodels/view_model.h"
#include "ui/window/window_notifier.h"
#include "updates/app_update/app_update_checker.h"
#include "updates/rulesets/ruleset_updater.h"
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

// Maps Qt's state to the names onLifecycleState() compares and logs. A value outside the four
// cases becomes "detached".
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

Theme::Mode themeModeOf(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::light:
      return Theme::Mode::light;
    case AppThemeMode::dark:
      return Theme::Mode::dark;
    case AppThemeMode::system:
      // Breaks out to the shared return, so a value outside the enum follows the system as well.
      break;
  }
  return Theme::Mode::system;
}

}  // namespace

// Turns a type name into a resource path, so "RootView" loads
// qrc:/qt/qml/Vesk/Ui/qml/RootView.qml. An empty result means success, and callers test for a
// value to detect failure.
std::optional<QString> attachQmlView(engine::ViewHost& view, const QString& typeName,
                                     const QVariantMap& properties) {
  auto* engine = view.qmlEngine();
  engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQmlComponent component(engine,
                          QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/qml/%1.qml").arg(typeName)));
  // Creating from a component that did not load crashes this Qt: check first.
  if (!component.isReady()) return component.errorString();
  auto* object = component.createWithInitialProperties(properties);
  // The cast gives null both when creation failed and when the root object is not a visual item.
  // In the second case the object exists and has no owner yet, so it is deleted here; deleting
  // null does nothing.
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    delete object;
    return component.errorString();
  }
  view.attachRootItem(item);
  return std::nullopt;
}

AppRoot::AppRoot(foundation::ProviderContainer& container, engine::ViewHost& view)
    : container_(container),
      view_(view),
      router_(container_.read(routerProvider)),
      dialogs_(container_.read(dialogNotifierProvider)),
      toasts_(container_.read(account::inAppNotificationControllerProvider)) {
  // The screens' view-models read from this container while the root view stands.
  ProviderScope::set(&container_);
  bindAccountShell(container_, router_);
  // The stored mode is applied without animation at start; the listener below animates the later
  // changes.
  applyThemeMode(false);
  subscriptions_.push_back(container_.listen(
      themePreferencesProvider,
      [this](const AppThemeMode*, const AppThemeMode&) { applyThemeMode(true); }));
  subscriptions_.push_back(container_.listen(
      i18n::translationsProvider,
      [](const auto*, const foundation::AsyncValue<std::shared_ptr<const i18n::AppTexts>>& next) {
        // Texts are replaced only by a load that has a value and no error. Otherwise the table in
        // use stays, so labels do not go blank during a reload.
        if (next.hasValue() && !next.hasError()) Texts::instance().setTexts(*next.valueOrNone());
      },
      true));
  subscriptions_.push_back(
      keepAlive(container_, profiles::foregroundProfilesUpdateNotifierProvider));
  subscriptions_.push_back(container_.listen(
      profiles::hasAnyProfileProvider,
      [this](const foundation::AsyncValue<bool>*, const foundation::AsyncValue<bool>& next) {
        // A state without a value counts as no profile, so the profile services wait until the
        // answer is known.
        followProfilePresence(next.valueOr(false));
      },
      true));
}

AppRoot::~AppRoot() {
  if (dialogs_) dialogs_->setAttached(false);
  // The scope is cleared only if it still points at this container, so a scope set by someone else
  // in the meantime survives.
  if (ProviderScope::current() == &container_) ProviderScope::set(nullptr);
  unbindAccountShell(container_);
  profileServices_.clear();
  // The listeners capture this object, so they are dropped while its members still exist.
  subscriptions_.clear();
}

void AppRoot::applyThemeMode(bool animate) {
  Theme::instance().setMode(themeModeOf(container_.read(themePreferencesProvider)), animate);
}

// Starts or stops the services that need a profile. A filled list doubles as the "already running"
// mark: for the answers true, true, false the first call adds six subscriptions, the second
// returns early and the third clears them.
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

// On failure it logs and returns before anything is connected, so the dialog host stays unattached
// and no window or lifecycle event reaches this object.
void AppRoot::attach() {
  if (const auto error =
          attachQmlView(view_, QStringLiteral("RootView"), {{"root", QVariant::fromValue(this)}})) {
    foundation::namedLogger("app").error("interface error: cannot build the root view: " +
                                         error->toStdString());
    return;
  }
  dialogs_->setAttached(true);
  // The window wrapper of the root view: from here on the user's moves and resizes are saved.
  if (container_.exists(windowNotifierProvider))
    container_.notifier(windowNotifierProvider)->followGeometry();
  auto* window = view_.window();
  QObject::connect(window, &QQuickWindow::widthChanged, this,
                   [this, window] { onWidth(window->width()); });
  // widthChanged reports only later changes, so the current width is passed in by hand; the
  // lifecycle state below is handled the same way.
  onWidth(window->width());
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState state) { onLifecycleState(lifecycleName(state)); });
  // A filter on the application object sees the events of other objects too, which is why
  // eventFilter() checks the receiver first.
  qGuiApp->installEventFilter(this);
  onLifecycleState(lifecycleName(QGuiApplication::applicationState()));
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event) {
  // The platform's light or dark setting shows as a new application palette.
  if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
    Theme::instance().refreshSystemScheme();
  // The event is passed on, so the palette change still reaches the application itself.
  return QObject::eventFilter(watched, event);
}

void AppRoot::onLifecycleState(const QString& state) {
  const auto logger = foundation::loggerFor(*this);
  logger.info("current app state");
  logger.info("AppLifecycleState." + state.toStdString());
  // Only a return to the foreground goes further. The expiry check also needs a profile, since
  // followProfilePresence() keeps the watchdog alive only while there is one.
  if (state != "resumed") return;
  if (container_.read(profiles::hasAnyProfileProvider).valueOr(false))
    container_.notifier(account::expiryWatchdogProvider)->recheckExpiry();
}

void AppRoot::onWidth(double width) {
  const auto breakpoint = foundation::breakpointForWidth(width);
  // breakpoint_ starts empty, so the first width gets through; after that, resizing within one
  // layout class ends here.
  if (breakpoint_ == breakpoint) return;
  breakpoint_ = breakpoint;
  // Published after the frame, as the layout that produced it has settled by then (and the
  // first frame shows the boot page without waiting for the full route tree). A window that
  // draws nothing (hidden) publishes at the next turn of the event loop.
  auto publish = [this, breakpoint] {
    // The comparison is made when the call runs, not when it was scheduled, so a value already
    // published is not set again.
    auto notifier = container_.notifier(activeBreakpointNotifierProvider);
    if (container_.read(activeBreakpointNotifierProvider) != breakpoint) notifier->set(breakpoint);
  };
  auto* window = view_.window();
  if (!window->isExposed()) {
    QTimer::singleShot(0, this, publish);
    return;
  }
  // The slot has to disconnect itself, but its connection handle exists only once connect() has
  // returned. The shared pointer lets the lambda hold a place that is filled in afterwards.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(
      window, &QQuickWindow::frameSwapped, this,
      [once, publish] {
        // Disconnecting makes this a one-time call. With the threaded render loop frameSwapped
        // comes from the render thread, and the queued connection moves the work to this object's
        // thread.
        QObject::disconnect(*once);
        publish();
      },
      Qt::QueuedConnection);
}

// Both properties share one signal, so both fields and the font are set before it is emitted; a
// binding that runs on it then finds them all in place.
void AppRoot::setLocale(QString name, const QString& fontFamily, bool rightToLeft) {
  localeName_ = std::move(name);
  rightToLeft_ = rightToLeft;
  Theme::instance().setFontFamily(fontFamily);
  emit localeChanged();
}

}  // namespace vesk::ui
