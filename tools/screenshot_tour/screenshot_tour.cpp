// Renders every route of the app and the component sheets offscreen, in both themes, at a
// compact and a wide window, in each locale asked for, into one folder with an HTML contact
// sheet. Usage: vesk_screenshot_tour <output folder> [locale ...] (member names: en fa zhCn).

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <span>

#include "account/notices/in_app_notification_controller.h"
#include "account/notifications/notification_data_source.h"
#include "account_states.h"
#include "async/unhandled_errors.h"
#include "contact_sheet.h"
#include "core/connection/connection_failure.h"
#include "core/connection/proxy_failure.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/routing/local_routing_notifier.h"
#include "core/state/connection_notifier.h"
#include "core/stats/stats_notifier.h"
#include "database/app_database.h"
#include "directories/app_directories.h"
#include "directories/app_info.h"
#include "i18n/app_locale.h"
#include "i18n/translations.h"
#include "module/translations_step.h"
#include "plugin_registration.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"
#include "profiles/locations/proxies_overview_notifier.h"
#include "tray_picture.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/home/routing_fix_dialog.h"
#include "ui/platform/plugin_providers.h"
#include "ui/qml_modules.h"
#include "ui/root/app_root.h"
#include "ui/root/startup_error_view.h"
#include "ui/settings/preference_pickers.h"
#include "ui/shell/shell_connection.h"
#include "ui/theme/theme.h"
#include "ui/tray/system_tray_notifier.h"
#include "ui/update/app_update_dialog.h"
#include "updates/app_update/app_update_checker.h"
#include "vesk/engine/view_host.h"

namespace {

using namespace vesk;

// A window size of the tour. The name goes into the file names and the contact sheet's headings.
struct Size {
  const char* name;
  int width;
  int height;
};
// The order matters: the tray is shot only along with the first entry, recognised by its address,
// and main creates the view at the size of the second. Pass references to these entries to the
// tour, not copies, or the tray shots are left out.
constexpr Size kSizes[] = {{"compact", 400, 780}, {"wide", 1280, 800}};

// A stop of the tour: the name becomes part of the picture's file name, the location is what the
// router is sent to, and the flag picks which of the two sessions visits it.
struct Route {
  const char* name;
  const char* location;
  bool profile;
};
// Every route: the account area without a profile, the rest with one.
constexpr Route kRoutes[] = {
    {"auth", "/auth", false},
    {"login", "/auth/login", false},
    {"register", "/auth/register", false},
    {"verifyEmail", "/auth/verify-email", false},
    {"home", "/home", true},
    {"proxies", "/home/proxies", true},
    {"notifications", "/home/notifications", true},
    {"settings", "/settings", true},
    {"about", "/settings/about", true},
    {"vpnDisclosure", "/disclosure/vpn", true},
    {"dataDisclosure", "/disclosure/data", true},
    {"renew", "/renew", true},
    {"deleteAccount", "/account/delete", true},
};

// The core's figures as the tour shows them.
struct Traffic {
  std::int64_t uplink = 0;
  std::int64_t downlink = 0;
  std::int64_t downlinkTotal = 0;
  // HomeState's own defaulted comparison needs this one.
  bool operator==(const Traffic&) const = default;
};

// What the home screen shows, as the tour sets it: the connection, the location in use with its
// latency, the traffic figures and the IP-routing warning.
struct HomeState {
  foundation::AsyncValue<core::ConnectionStatus> status =
      foundation::AsyncValue<core::ConnectionStatus>::data(core::ConnectionDisconnected{});
  // The tag of the outbound in use while connected; none when empty.
  std::string outboundTag;
  // Zero means not measured yet, as in the tray-connected-unmeasured shot; 65535 means the
  // location did not answer, as in home-routing-warning.
  int latency = 0;
  Traffic traffic;
  std::optional<core::RoutingAlert> routing;
  bool operator==(const HomeState&) const = default;
};
// The single source behind TourConnection, TourOutbound, TourStats and TourRouting. They all watch
// it, so one call of set moves the connection, the outbound, the traffic and the warning together,
// and a shot never mixes two scenes.
class HomeStateNotifier : public foundation::Notifier<HomeState> {
 public:
  HomeState build() override { return {}; }
  void set(HomeState state) { setState(std::move(state)); }
};
foundation::NotifierProvider<HomeStateNotifier> homeStateProvider("homeStateProvider");

// The locations list of the demo subscription as the core reports it after a latency test: its
// fastest-server group and its four locations, one of which did not answer.
class DemoOverview : public profiles::ProxiesOverviewNotifier {
 public:
  // Does not watch the tour's state, so the list reads the same whether the scene is connected or
  // not.
  QCoro::Task<std::optional<ncore::OutboundGroup>> build() override {
    ncore::OutboundGroup group;
    group.set_tag("select");
    // Has to equal the tag of an item added below, flag included.
    group.set_selected("Paris \U0001F1EB\U0001F1F7");
    auto add = [&group](const char* tag, const char* type, int delay, bool isGroup) {
      auto* item = group.add_items();
      item->set_tag(tag);
      item->set_tagdisplay(tag);
      item->set_type(type);
      item->set_urltestdelay(delay);
      item->set_isgroup(isGroup);
    };
    // The group carries the delay of its fastest location: 38 is the least of 38, 45 and 312.
    add("lowest", "urltest", 38, true);
    add("Frankfurt \U0001F1E9\U0001F1EA", "vless", 38, false);
    add("Paris \U0001F1EB\U0001F1F7", "vless", 45, false);
    add("Amsterdam \U0001F1F3\U0001F1F1", "vless", 312, false);
    // 65535 in place of a delay marks the location that did not answer.
    add("Tokyo \U0001F1EF\U0001F1F5", "vless", 65535, false);
    co_return group;
  }
};

// The connection state holder and the outbound in use, their values taken from the tour's state
// instead of the core; the screens read them as they read the real ones.
class TourConnection : public core::ConnectionNotifier {
 public:
  QCoro::Task<core::ConnectionStatus> build() override {
    const auto status = ref().watch(homeStateProvider).status;
    // A failed scene is thrown again inside the coroutine, so it becomes this provider's own error
    // and the screens see a failure rather than a value. Past this line a value must be present:
    // the tour sets only data or failure, never a loading state, which would leave nothing to
    // dereference.
    if (status.hasError()) std::rethrow_exception(status.error());
    co_return *status.valueOrNone();
  }
};
class TourOutbound : public core::ActiveProxyNotifier {
 public:
  QCoro::Task<ncore::OutboundInfo> build() override {
    const auto state = ref().watch(homeStateProvider);
    const auto status = state.status.valueOrNone();
    // An outbound exists only while connected and with a tag set. home-connecting fails the
    // connection test, and a connected scene without a tag, as used for the proxies page, fails
    // the tag test; both end in the error thrown here.
    if (state.outboundTag.empty() || !status || !core::isConnected(*status))
      throw core::ProxyFailureException(core::ProxyServiceNotRunning{});
    ncore::OutboundInfo outbound;
    outbound.set_type("vless");
    outbound.set_tag(state.outboundTag);
    outbound.set_tagdisplay(state.outboundTag);
    outbound.set_urltestdelay(state.latency);
    co_return outbound;
  }
};

// The statistics and the IP-routing warning, from the tour's state instead of the core.
class TourStats : public core::StatsNotifier {
 public:
  QCoro::Task<ncore::SystemInfo> build() override {
    const auto traffic = ref().watch(homeStateProvider).traffic;
    ncore::SystemInfo info;
    info.set_uplink(traffic.uplink);
    info.set_downlink(traffic.downlink);
    info.set_downlinktotal(traffic.downlinkTotal);
    co_return info;
  }
};
class TourRouting : public core::LocalRoutingNotifier {
 public:
  std::optional<core::RoutingAlert> build() override {
    return ref().watch(homeStateProvider).routing;
  }
};

// Used for both the warning on the home screen and the dialog opened over it, so the two name the
// same adapter.
const core::EgressAdapter kForwardingAdapter{.index = 7, .alias = "Ethernet 2", .forwarding = true};

// Keeps the event loop turning for the full time, even when nothing is pending, so that timers,
// animations and detached tasks get on with their work before a shot. It does not know whether a
// page is ready: a step that needs longer has to ask for more milliseconds.
void spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // As the app's event loop would: objects released with deleteLater go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Drives the one view through the app's pages and collects a record of each picture. The records
// pile up over all calls of run, and main turns them into the contact sheet after the last.
class Tour {
 public:
  Tour(engine::ViewHost& view, QString output) : view_(view), output_(std::move(output)) {}

  // Takes all pictures for one locale, theme and size. First come two app sessions, without and
  // with a profile, each going through its routes, its account states and, at the compact size,
  // the tray. The session with a profile adds dialogs, notifications and connection states. The
  // component sheets and the start-up error follow with no session behind them, so they come after
  // the loop, when the last session has let go of the view.
  void run(i18n::AppLocale locale, bool dark, const Size& size) {
    view_.window()->resize(size.width, size.height);
    view_.window()->show();
    for (const bool profile : {false, true}) {
      // A new session for each side, since the profile answer is fixed when it is built. Its scope
      // is the loop body, so the first is torn down before the second attaches its root to the
      // same view.
      Session session(view_, locale, dark, profile);
      spin(150);
      for (const auto& route : kRoutes) {
        if (route.profile != profile) continue;
        session.root().router()->go(QString::fromLatin1(route.location));
        spin(120);
        save(locale, dark, size, route.name);
      }
      // Comes after the plain routes because it leaves outcomes in the session's notifiers, which
      // would otherwise show in the routes' first-look pictures.
      tools::tourAccountStates(
          view_, session.root(), session.container(), profile,
          [&](const char* name) { save(locale, dark, size, name); }, spin);
      // The tray does not depend on the window's size.
      if (&size == &kSizes[0]) shootTray(session, locale, dark, size, profile);
      if (profile) {
        shootSettingsDialogs(session, locale, dark, size);
        // The home screen in each connection state, with notifications in the banner slot and
        // the list.
        session.addNotifications();
        using StatusValue = foundation::AsyncValue<core::ConnectionStatus>;
        // The first of each pair is the picture's name. Fields a scene does not name keep
        // HomeState's defaults, so home-connecting has no outbound, no traffic and no warning.
        const std::pair<const char*, HomeState> homeStates[] = {
            {"home-connecting", {.status = StatusValue::data(core::ConnectionConnecting{})}},
            {"home-connected",
             {.status = StatusValue::data(core::ConnectionConnected{}),
              .outboundTag = "EXIT-Frankfurt \U0001F1E9\U0001F1EA",
              .latency = 45,
              .traffic = {.uplink = 1536, .downlink = 250'000, .downlinkTotal = 734'003'200}}},
            {"home-failed",
             {.status =
                  StatusValue::failure(std::make_exception_ptr(core::ConnectionFailureException(
                      core::ConnectionInvalidConfig{.message = "the core did not start"})))}},
            // The location does not answer because the egress adapter forwards.
            {"home-routing-warning",
             {.status = StatusValue::data(core::ConnectionConnected{}),
              .outboundTag = "EXIT-Frankfurt \U0001F1E9\U0001F1EA",
              .latency = 65535,
              .routing = core::RoutingAlert{.adapter = kForwardingAdapter}}},
        };
        session.root().router()->go(QStringLiteral("/home/notifications"));
        spin(200);
        save(locale, dark, size, "notifications-list");
        // The routing warning has to stay the last scene: it is still on the home screen when the
        // fix dialog is shot over it after the loop.
        for (const auto& [name, state] : homeStates) {
          session.setHome(state);
          session.root().router()->go(QStringLiteral("/home"));
          spin(300);
          save(locale, dark, size, name);
        }
        // The how-to-fix dialog over the warning.
        foundation::runDetached(ui::showRoutingFixDialog(session.container(), kForwardingAdapter));
        spin(300);
        save(locale, dark, size, "routing-fix-dialog");
        // Counts on the dialog having opened during the spin, as front needs at least one id.
        // Closing it keeps it out of the pictures that follow.
        session.root().dialogs()->close(session.root().dialogs()->openIds().front());
        // Connected, with everything else back at its default: the warning and the outbound go,
        // and the page's list comes from DemoOverview.
        session.setHome({.status = foundation::AsyncValue<core::ConnectionStatus>::data(
                             core::ConnectionConnected{})});
        session.root().router()->go(QStringLiteral("/home/proxies"));
        spin(300);
        save(locale, dark, size, "proxies-connected");
        // Back to disconnected, so the overlays lie over a plain home screen.
        session.setHome({});
        // The overlays over a page: a dialog on the root navigator, then a toast.
        session.root().router()->go(QStringLiteral("/home"));
        auto dialog =
            ui::showFailureDialog(*session.root().dialogs(), QStringLiteral("Error connecting"),
                                  QStringLiteral("The core did not answer in time."));
        spin(300);
        save(locale, dark, size, "overlay-dialog");
        session.root().dialogs()->close(session.root().dialogs()->openIds().front());
        account::showErrorNotice(*session.root().toasts(), "Clipboard is empty");
        spin(400);
        save(locale, dark, size, "overlay-toast");
      }
    }
    // The sheets are long: they are shot whole, in a window as tall as they are.
    view_.window()->resize(size.width, 2400);
    for (const char* sheet : {"sheets/ComponentSheet", "sheets/DialogSheet"}) {
      // No session is alive here to apply the theme from its preferences, so it is set directly.
      ui::Theme::instance().setMode(dark ? ui::Theme::Mode::dark : ui::Theme::Mode::light, false);
      // A sheet that cannot be loaded is reported and left out; the rest of the run goes on.
      if (const auto error = ui::attachQmlView(view_, QString::fromLatin1(sheet), {})) {
        std::fprintf(stderr, "screenshots: %s: %s\n", sheet, qPrintable(*error));
        continue;
      }
      spin(200);
      // The part after the slash names the picture: sheets/DialogSheet is saved as DialogSheet.
      // The temporary byte array lives until the call returns, so the pointer into it holds for as
      // long as save needs it.
      save(locale, dark, size, QString::fromLatin1(sheet).section('/', 1).toLatin1().constData());
    }
    // What a failed mandatory start-up step leaves on screen.
    view_.window()->resize(size.width, size.height);
    ui::StartupErrorView errorView(
        QStringLiteral("logs repository"),
        ui::presentableStartupError("LogFailure.unexpected(error: cannot empty box.log: Is a "
                                    "directory, stackTrace: )"));
    if (errorView.attach(view_)) {
      spin(200);
      save(locale, dark, size, "startup-error");
    }
    // The error view is a local of this method, so the host must stop showing it before it is
    // destroyed.
    view_.attachRootItem(nullptr);
  }

  const std::vector<tools::Shot>& shots() const { return shots_; }

 private:
  // One app session: containers over a private store with the locale and theme chosen, the
  // profile answer fixed, and the root view attached.
  class Session {
   public:
    // The order counts. The preferences file is written before the container exists, so the first
    // read already finds the locale and theme. The translations are waited for before the root
    // view is built, and the spin at the end lets the full route tree come up before the caller
    // navigates.
    Session(engine::ViewHost& view, i18n::AppLocale locale, bool dark, bool profile) : view_(view) {
      const auto file = QDir(store_.path()).filePath(foundation::kPreferencesFileName);
      QFile prefs(file);
      prefs.open(QIODevice::WriteOnly);
      // For English and the dark theme the file holds
      // {"preferences_version":7,"locale":"en","theme_mode":"dark"}. The locale is written by its
      // member name, the same form the command line takes.
      prefs.write(
          QStringLiteral(R"({"preferences_version":7,"locale":"%1","theme_mode":"%2"})")
              .arg(QString::fromStdString(foundation::enumName(locale)), dark ? "dark" : "light")
              .toUtf8());
      prefs.close();
      auto db = std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
          .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                       .supportDirectory = [dir = store_.path()] { return dir; }}});
      root_ = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
          foundation::appDirectoriesProvider.overrideWithValue(
              foundation::AppDirectories{store_.path(), store_.path(), store_.path()}),
          foundation::environmentProvider.overrideWithValue(foundation::Environment::prod),
          foundation::dbProvider.overrideWithValue(db),
          profiles::hasAnyProfileProvider.overrideWith(
              [profile](foundation::Ref&) { return foundation::Stream<bool>::single(profile); }),
          profiles::activeProfileProvider.overrideWith([profile](foundation::Ref&) {
            return foundation::Stream<std::optional<profiles::ProfileEntity>>::single(
                profile ? std::optional(tools::tourProfile()) : std::nullopt);
          }),
          core::connectionNotifierProvider.overrideWith(
              [] { return std::make_shared<TourConnection>(); }),
          core::activeProxyNotifierProvider.overrideWith(
              [] { return std::make_shared<TourOutbound>(); }),
          core::statsNotifierProvider.overrideWith([] { return std::make_shared<TourStats>(); }),
          core::localRoutingNotifierProvider.overrideWith(
              [] { return std::make_shared<TourRouting>(); }),
          profiles::proxiesOverviewNotifierProvider.overrideWith(
              [] { return std::make_shared<DemoOverview>(); })});
      QDeadlineTimer deadline(5000);
      // The read starts the loading and the pumped events let it finish. After five seconds the
      // session carries on regardless, so a failed load cannot hang the tour.
      while (!root_->read(i18n::translationsProvider).hasValue() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      }
      appRoot_ = std::make_unique<ui::AppRoot>(*root_, view);
      // Kept in a member so that the subscription lasts as long as the session rather than ending
      // with this constructor.
      locale_ = app::applyLocale(*root_, *appRoot_);
      appRoot_->attach();
      view.allowFirstFrame();
      // Published as start-up would after the first frame: the full route tree.
      spin(50);
    }
    ~Session() {
      // The view's bindings must not outlive the objects they read.
      view_.attachRootItem(nullptr);
      // From here on things go in the reverse of the order they were built: the subscription, then
      // the root view, then the container both were made from. The temporary folder is a member,
      // so it is removed only after this body, when the container that works in it is gone.
      locale_ = {};
      appRoot_.reset();
      root_.reset();
    }
    ui::AppRoot& root() { return *appRoot_; }
    foundation::ProviderContainer& container() { return *root_; }
    // Replaces the whole scene: fields the caller leaves out fall back to their defaults, and
    // nothing carries over from the scene before.
    void setHome(HomeState state) { root_->notifier(homeStateProvider)->set(std::move(state)); }
    // An expiry reminder and, older, an expired subscription.
    void addNotifications() {
      auto rows = root_->read(account::notificationDataSourceProvider);
      bool done = false;
      // The lambda captures nothing and takes what it needs as parameters. A coroutine's
      // parameters are kept in its own frame, so the shared pointer keeps the data source alive
      // across the waits, whereas captures would live in the lambda object.
      auto write = [](std::shared_ptr<account::NotificationDataSource> rows,
                      bool& done) -> QCoro::Task<void> {
        const auto now = QDateTime::currentDateTime();
        co_await rows->insertNotification({.id = account::newNotificationId(),
                                           .kind = account::NotificationKind::subscriptionExpired,
                                           .createdAt = now.addDays(-1)});
        co_await rows->insertNotification({.id = account::newNotificationId(),
                                           .kind = account::NotificationKind::expiryReminder,
                                           .thresholdValue = std::optional<std::int64_t>(3),
                                           .createdAt = now});
        done = true;
      };
      foundation::runDetached(write(rows, done));
      QDeadlineTimer deadline(5000);
      // Waits for both inserts, for five seconds at most, so the rows are there before the
      // notifications page is opened.
      while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

   private:
    engine::ViewHost& view_;
    QTemporaryDir store_;
    std::unique_ptr<foundation::ProviderContainer> root_;
    std::unique_ptr<ui::AppRoot> appRoot_;
    foundation::ProviderSubscription locale_;
  };

  // The settings screen's pickers and value dialog, and the update dialog through its phases,
  // each shot over the page that opens it.
  void shootSettingsDialogs(Session& session, i18n::AppLocale locale, bool dark, const Size& size) {
    auto& container = session.container();
    auto& dialogs = *session.root().dialogs();
    // Opens one dialog, shoots it and closes it again. The opening task is detached rather than
    // waited for, because waiting would hold up the very steps that take the picture and close the
    // dialog. If nothing opened, the count check skips the closing. The short spin at the end lets
    // the closing run its course before the next dialog opens.
    auto shoot = [&](QCoro::Task<void> opening, const char* name) {
      foundation::runDetached(std::move(opening));
      spin(300);
      save(locale, dark, size, name);
      if (dialogs.count() > 0) dialogs.close(dialogs.openIds().back());
      spin(50);
    };
    session.root().router()->go(QStringLiteral("/settings"));
    spin(120);
    shoot(ui::pickLanguage(container), "picker-language");
    shoot(ui::pickThemeMode(container), "picker-theme");
    shoot(ui::pickCloseAction(container), "picker-close");
    shoot(ui::editConnectionTestUrl(container), "dialog-connection-test-url");

    session.root().router()->go(QStringLiteral("/settings/about"));
    spin(120);
    auto checker = container.notifier(updates::appUpdateCheckerProvider);
    // The installer size also serves as the total of the downloading phase below, so the offer and
    // the progress agree.
    const updates::AppUpdateManifest offer{
        .version = "1.7.0", .build = 10700, .important = true, .installer = {.size = 48234496}};
    // The update dialog is opened once and stays open through all phases; each call only changes
    // the checker's phase, which the dialog follows. No phase at all shows the offer itself.
    auto phase = [&](std::optional<updates::AppUpdatePhase> next, const char* name) {
      checker->setUpdatePhase(next);
      spin(150);
      save(locale, dark, size, name);
    };
    // Wraps the dialog in a task without a result for runDetached. The manifest is taken by value,
    // so the coroutine owns its copy while the dialog is open.
    auto showing = [](foundation::ProviderContainer& c,
                      updates::AppUpdateManifest shown) -> QCoro::Task<void> {
      co_await ui::showAppUpdateDialog(c, std::move(shown));
    };
    foundation::runDetached(showing(container, offer));
    spin(300);
    phase(std::nullopt, "update-offer");
    // 20 * 1048576 = 20971520 of 48234496 bytes, so the progress stands at about 43 percent.
    phase(updates::UpdateDownloading{.received = 20 * 1048576, .total = offer.installer.size},
          "update-downloading");
    phase(updates::UpdateVerifying{}, "update-verifying");
    phase(updates::UpdateFailed{.kind = updates::UpdateFailure::launch}, "update-failed");
    // The session goes on to the home screen, so no phase is left behind.
    checker->setUpdatePhase(std::nullopt);
    if (dialogs.count() > 0) dialogs.close(dialogs.openIds().back());
    spin(50);
  }

  // The tray icon, its tooltip and its menu as the app's tray notifier sets them, in each
  // connection state (without a profile: the one state it has), on a desktop in the theme's
  // colour scheme.
  void shootTray(Session& session, i18n::AppLocale locale, bool dark, const Size& size,
                 bool profile) {
    // Set for the whole process and taken away again at the end of this method, so that it affects
    // the tray pictures alone.
    qputenv("VESK_SYSTEM_THEME", dark ? "dark" : "light");
    auto& container = session.container();
    // The root view keeps the tray built since the session began: built again, it reads the
    // desktop's scheme set above.
    container.invalidate(ui::systemTrayNotifierProvider);
    // The callback does nothing; the subscription is held to the end of the method so the tray has
    // a listener while the scenes change under it.
    const auto tray =
        container.listen(ui::systemTrayNotifierProvider, [](const auto*, const auto&) {});
    using StatusValue = foundation::AsyncValue<core::ConnectionStatus>;
    const std::string frankfurt = "EXIT-Frankfurt \U0001F1E9\U0001F1EA";
    const std::pair<const char*, HomeState> withProfile[] = {
        {"tray-disconnected", {}},
        {"tray-connecting", {.status = StatusValue::data(core::ConnectionConnecting{})}},
        {"tray-connected",
         {.status = StatusValue::data(core::ConnectionConnected{}),
          .outboundTag = frankfurt,
          .latency = 45}},
        // Connected, the latency not measured yet: shown as connecting, still ended from here.
        {"tray-connected-unmeasured",
         {.status = StatusValue::data(core::ConnectionConnected{}), .outboundTag = frankfurt}},
        {"tray-disconnecting", {.status = StatusValue::data(core::ConnectionDisconnecting{})}},
    };
    const std::pair<const char*, HomeState> withoutProfile[] = {{"tray-no-profile", {}}};
    using States = std::span<const std::pair<const char*, HomeState>>;
    // The two arrays have different lengths, five and one, and so different types; turning both
    // into spans gives the conditional one type to yield.
    for (const auto& [name, state] : profile ? States(withProfile) : States(withoutProfile)) {
      session.setHome(state);
      spin(150);
      const auto picture = tools::trayPicture(*container.read(ui::trayPluginProvider), dark);
      // A null picture means there is no menu to draw. The scene is reported and gets no entry in
      // the contact sheet.
      if (picture.isNull()) {
        std::fprintf(stderr, "screenshots: the tray holds no menu for %s\n", name);
        continue;
      }
      saveImage(locale, dark, size, name, picture);
    }
    session.setHome({});
    // Unset before the invalidation, not after, since the tray reads the scheme when it is built
    // again.
    qunsetenv("VESK_SYSTEM_THEME");
    container.invalidate(ui::systemTrayNotifierProvider);
  }

  // Grabs the window as it stands at this moment. Callers spin first, or the picture shows the
  // page from before their last change.
  void save(i18n::AppLocale locale, bool dark, const Size& size, const char* name) {
    saveImage(locale, dark, size, name, view_.window()->grabWindow());
  }

  // Every picture passes through here, from the window or from the tray. The path is relative to
  // the output folder, for instance en/dark-compact-home.png, and the contact sheet in that folder
  // uses it unchanged as a link. A name may be used once per locale, theme and size; a second use
  // would overwrite the first picture.
  void saveImage(i18n::AppLocale locale, bool dark, const Size& size, const char* name,
                 const QImage& image) {
    const auto localeName = QString::fromStdString(foundation::enumName(locale));
    const auto theme = QString::fromLatin1(dark ? "dark" : "light");
    const auto file =
        QStringLiteral("%1/%2-%3-%4.png")
            .arg(localeName, theme, QString::fromLatin1(size.name), QString::fromLatin1(name));
    // Creates the output folder too if it is not there yet, and does nothing when the path exists.
    QDir(output_).mkpath(localeName);
    if (!image.save(QDir(output_).filePath(file)))
      std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
    shots_.push_back(
        {localeName, theme, QString::fromLatin1(size.name), QString::fromLatin1(name), file});
  }

  engine::ViewHost& view_;
  QString output_;
  std::vector<tools::Shot> shots_;
};

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks its platform as it is constructed. A value
  // already in the environment wins, so the tour can also be watched on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vesk_screenshot_tour <output folder> [locale ...]\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  std::vector<i18n::AppLocale> locales;
  for (int i = 2; i < argc; ++i) {
    // The arguments are all checked before anything is drawn. An unknown name ends the program
    // with 2, as a missing folder argument does, while a known locale without a text table is only
    // skipped.
    const auto locale = foundation::enumFromName<i18n::AppLocale>(argv[i]);
    if (!locale) {
      std::fprintf(stderr, "screenshots: unknown locale %s\n", argv[i]);
      return 2;
    }
    // English is let through without asking for a table.
    if (*locale != i18n::AppLocale::en && !i18n::TextUnits::builtIn()->has(*locale)) {
      std::fprintf(stderr, "screenshots: no text table for %s yet, skipped\n", argv[i]);
      continue;
    }
    locales.push_back(*locale);
  }
  // Applies when no locale was named, and also when every one named was skipped.
  if (locales.empty()) locales.push_back(i18n::AppLocale::en);

  VeskEngineProperties properties{};
  // The order is fixed by what each step needs: the view controller and the plug-ins take the
  // engine, and the view host is looked up from it once the controller has been created.
  auto* engine = VeskEngineCreate(&properties);
  VeskViewControllerCreate(kSizes[1].width, kSizes[1].height, engine);
  runner::registerPlugins(engine);
  auto* view = engine::viewHostOf(engine);
  ui::registerQmlModules();
  // Cuts animations down, so that the fixed waits of the tour are less likely to catch a page in
  // mid-movement.
  ui::Theme::instance().setReducedMotion(true);

  // One view and one Tour serve all the runs: each locale takes two themes times two sizes, so two
  // locales make eight runs.
  Tour tour(*view, output);
  for (const auto locale : locales)
    for (const bool dark : {false, true})
      for (const auto& size : kSizes) tour.run(locale, dark, size);

  // Written last, when all the records are in. The folder exists by then, as saving the pictures
  // created it. If the sheet cannot be opened, the program returns 1 and the pictures stay.
  QFile sheet(QDir(output).filePath("index.html"));
  if (!sheet.open(QIODevice::WriteOnly)) return 1;
  sheet.write(tools::contactSheet(tour.shots()).toUtf8());
  std::printf("screenshots: %zu pictures and index.html in %s\n", tour.shots().size(),
              qPrintable(output));
  return 0;
}
