#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "core/native/core_library.h"
#include "event_loop.h"
#include "immutable_file.h"
#include "logging/logger.h"
#include "module/startup_sequence.h"
#include "plugin_registration.h"
#include "qt_printers.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/root/app_root.h"
#include "updates/app_update/app_update_view.h"
#include "updates/rulesets/ruleset_start_guard.h"
#include "vesk/engine/view_host.h"

namespace vesk::app {
namespace {

using vesk::testing::setImmutable;

using testing::await;
using testing::spinUntil;

// One engine for the whole program, as in the real process: a view and the nine plug-ins. The
// core library is the stand-in beside the real program.
VeskEngineRef theEngine() {
  static VeskEngineRef engine = [] {
    core::setCoreLibraryFolder(VESK_BIN_DIR);
    VeskEngineProperties properties{};
    auto* created = VeskEngineCreate(&properties);
    VeskViewControllerCreate(800, 600, created);
    runner::registerPlugins(created);
    spinUntil([created] { return engine::currentEngine() == created; });
    return created;
  }();
  return engine;
}

// The engine goes before the program's statics: its interface engine's loader thread may still
// be compiling what the start-up asked it to warm up, and must be stopped before exit.
class EngineTeardown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (auto* engine = engine::currentEngine()) VeskEngineDestroy(engine);
  }
};
const auto* const kEngineTeardown = ::testing::AddGlobalTestEnvironment(new EngineTeardown);

class StartupSequenceTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { shutdownAppSession(theEngine()); }

  void SetUp() override {
    engine_ = theEngine();
    view()->window()->hide();
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    support_ = QDir(home_.path()).filePath("Vesk VPN/VeskVPN");
  }
  void TearDown() override {
    releaseUnchangeable();
    foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>());
    qunsetenv("XDG_DATA_HOME");
  }

  engine::ViewHost* view() const { return engine::viewHostOf(engine_); }
  QString supportPath(const QString& name) const { return QDir(support_).filePath(name); }
  void writeSupportFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(support_);
    QFile file(supportPath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // The app log's lines without their time prefix ("[I] bootstrap: ...").
  QStringList appLog() const {
    QFile file(supportPath("app.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const auto& line : QString::fromUtf8(file.readAll()).split('\n')) {
      const auto dash = line.indexOf(" - ");
      lines << (dash >= 0 ? line.mid(dash + 3) : line);
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  void start(std::vector<std::string> args = {}) { await(appMain(engine_, std::move(args))); }

  // Makes a folder unchangeable even for root (nothing can be created or removed in it) until
  // releaseUnchangeable; false when the file system or the process cannot.
  bool holdUnchangeable(const QString& path) {
    if (!setImmutable(path, true)) return false;
    unchangeable_ = path;
    return true;
  }
  void releaseUnchangeable() {
    if (!unchangeable_.isEmpty()) setImmutable(std::exchange(unchangeable_, {}), false);
  }

  VeskEngineRef engine_ = nullptr;
  QString unchangeable_;
  QTemporaryDir home_;
  QString support_;
};

TEST_F(StartupSequenceTest, RunsEveryRowInOrderAndShowsTheRootView) {
  start();
  const auto log = appLog();
  QStringList steps;
  for (const auto& line : log)
    if (line.startsWith("[I] bootstrap: initializing [")) steps << line.mid(29, line.size() - 30);
  EXPECT_EQ(steps, (QStringList{"rulesets", "app info", "preferences", "vesk token decryptor",
                                "preferences migration", "window controller", "auto start service",
                                "logs repository", "logger controller", "profile repository",
                                "config at-rest migration", "translations", "active profile",
                                "vesk-core"}));
  ASSERT_FALSE(log.isEmpty());
  // The file starts with the first step's own line: everything before went to the console only.
  EXPECT_TRUE(log.first().startsWith("[D] bootstrap: [directories] initialized in "));
  EXPECT_TRUE(log.contains("[D] bootstrap: silent start [Disabled]"));
  EXPECT_TRUE(log.contains("[I] CoreService: core setup done"));
  EXPECT_TRUE(log.contains("[I] bootstrap: VeskVPN v1.6.3 (10603) [prod]"));
  // Debug lines stop at the level switch.
  const auto switched = log.indexOf("[I] bootstrap: initializing [logger controller]");
  for (qsizetype i = switched; i < log.size(); ++i)
    EXPECT_FALSE(log[i].startsWith("[D]")) << log[i].toStdString();
  EXPECT_TRUE(std::ranges::any_of(
      log, [](const QString& l) { return l.startsWith("[I] bootstrap: bootstrap took ["); }));
  ASSERT_NE(view()->rootItem(), nullptr);
  EXPECT_TRUE(view()->isFirstFrameAllowed());
  EXPECT_TRUE(view()->window()->isVisible());
  EXPECT_TRUE(QFile::exists(supportPath("box.log")));

  // The first frame shows the boot page; after it the full route tree takes over and, without a
  // profile, the account area.
  auto* appRoot = qobject_cast<ui::AppRoot*>(appSession().rootView.get());
  ASSERT_NE(appRoot, nullptr);
  EXPECT_TRUE(appRoot->router()->booting());
  EXPECT_TRUE(spinUntil([&] { return !appRoot->router()->booting(); }));
  EXPECT_EQ(appRoot->router()->location(), "/auth");

  // What the first frame shows, kept for a look by eye.
  testing::spinFor(std::chrono::milliseconds(300));
  const auto image = view()->window()->grabWindow();
  EXPECT_FALSE(image.isNull());
  QDir().mkpath(VESK_BIN_DIR "/../screenshots");
  image.save(VESK_BIN_DIR "/../screenshots/startup_root_view.png");
}

TEST_F(StartupSequenceTest, SilentStartLeavesTheWindowHidden) {
  writeSupportFile("shared_preferences.json", R"({"preferences_version":7,"silent_start":true})");
  start();
  const auto log = appLog();
  const auto enabled = log.indexOf("[D] bootstrap: silent start [Enabled]");
  ASSERT_GE(enabled, 0);
  EXPECT_EQ(log[enabled + 1], "[D] bootstrap: silent start, remain hidden accessible via tray");
  EXPECT_NE(view()->rootItem(), nullptr);
  // Offscreen there is no tray to bring a hidden window back: start-up shows it at its end.
  EXPECT_TRUE(log.contains("[I] bootstrap: no tray icon to come back from, showing the window"));
  EXPECT_TRUE(view()->window()->isVisible());
}

TEST_F(StartupSequenceTest, AStartAtLoginFailureIsLoggedAndStartUpGoesOn) {
  // An autostart entry that cannot be read (a folder in its place).
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QDir().mkpath(QDir(config.path()).filePath("autostart/VeskVPN.desktop"));
  start();
  qunsetenv("XDG_CONFIG_HOME");
  const auto log = appLog();
  EXPECT_TRUE(log.contains("[E] bootstrap: [auto start service] error initializing"));
  EXPECT_TRUE(log.contains("[I] bootstrap: initializing [logs repository]"));
  EXPECT_NE(view()->rootItem(), nullptr);
}

// The error view that a failed mandatory step leaves in the window, with its step's name.
QString shownFailedStep(engine::ViewHost& view) {
  auto* root = view.rootItem();
  if (!root || root->objectName() != "startupError") return {};
  auto* model = root->property("model").value<QObject*>();
  return model ? model->property("stepName").toString() : QString();
}

TEST_F(StartupSequenceTest, FailingMandatoryStepEndsStartUpWithTheErrorView) {
  view()->attachRootItem(nullptr);
  // A folder where the core's log file must be emptied makes "logs repository" fail.
  QDir().mkpath(supportPath("box.log"));
  start();
  // The step's error line and the hook's line are start-up's last records, each with its error
  // text. (The window saves its state on its own, its preference writes finishing meanwhile.)
  QStringList log;
  for (const auto& line : appLog())
    if (!line.startsWith("[D] PreferenceEntry<")) log << line;
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log[log.size() - 4], "[E] bootstrap: [logs repository] error initializing");
  EXPECT_TRUE(log[log.size() - 3].startsWith("LogFailure.unexpected"));
  EXPECT_TRUE(
      log[log.size() - 2].startsWith("[E] app: unhandled platform error: LogFailure.unexpected"))
      << log[log.size() - 2].toStdString();
  EXPECT_FALSE(log.contains("[I] bootstrap: initializing [logger controller]"));
  // No root view of the app; the error view names the step and offers Quit.
  EXPECT_EQ(shownFailedStep(*view()), "logs repository");
  EXPECT_TRUE(view()->isFirstFrameAllowed());
  auto* quit = view()->rootItem()->findChild<QQuickItem*>("startupErrorQuit");
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(quit->isVisible());
  auto* text = view()->rootItem()->findChild<QQuickItem*>("startupErrorText");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->property("text").toString().contains("Is a directory"));
}

// What once left a black window that idled for ever: each ends start-up with the error view,
// naming the step and the error.
TEST_F(StartupSequenceTest, FilesThatCannotBeUsedEndStartUpWithTheErrorView) {
  struct Case {
    const char* what;
    std::function<bool()> prepare;  // false: it cannot be made here
    QString step;
    QString error;
  };
  const auto withRow = [this](const char* sql) {
    start();  // makes the database with its schema
    shutdownAppSession(engine_);
    SQLite::Database db(supportPath("db.sqlite").toStdString(), SQLite::OPEN_READWRITE);
    db.exec(R"(INSERT INTO profile_entries (id, type, active, name, last_update)
               VALUES ('p', 'remote', 1, 'P', '2025-01-01T00:00:00.000Z'))");
    db.exec(sql);
    return true;
  };
  const std::vector<Case> cases{
      {"a damaged database",
       [this] {
         writeSupportFile("db.sqlite", QByteArray(4096, 'x'));
         return true;
       },
       "profile repository", "file is not a database"},
      {"a row of a type the app does not know",
       [&] { return withRow("UPDATE profile_entries SET type = 'martian'"); }, "profile repository",
       "unknown ProfileType name [martian]"},
      {"a support folder nothing can be written to",
       [this] {
         QDir().mkpath(support_);
         return holdUnchangeable(support_);
       },
       "directories", "cannot restrict"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    support_ = QDir(home.path()).filePath("Vesk VPN/VeskVPN");
    view()->attachRootItem(nullptr);
    if (!c.prepare()) {
      std::cerr << "skipped: " << c.what << " cannot be made here\n";
      continue;
    }
    start();
    EXPECT_EQ(shownFailedStep(*view()), c.step);
    auto* text = view()->rootItem()->findChild<QQuickItem*>("startupErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("text").toString().contains(c.error))
        << text->property("text").toString().toStdString();
    releaseUnchangeable();
  }
}

// Another process holds the database's lock past the five seconds statements wait for it.
TEST_F(StartupSequenceTest, ADatabaseLockedByAnotherProcessEndsStartUpWithTheErrorView) {
  start();  // makes the database
  view()->attachRootItem(nullptr);
  QProcess holder;
  holder.start(VESK_DATABASE_LOCK_HOLDER, {supportPath("db.sqlite"), "8000"});
  ASSERT_TRUE(holder.waitForReadyRead(10'000));
  const auto started = std::chrono::steady_clock::now();
  start();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
  EXPECT_EQ(shownFailedStep(*view()), "profile repository");
  auto* text = view()->rootItem()->findChild<QQuickItem*>("startupErrorText");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->property("text").toString().contains("database is locked"));
  if (holder.state() != QProcess::NotRunning) holder.waitForFinished(15'000);
}

TEST_F(StartupSequenceTest, InterfaceErrorsReachTheToolkitHookOnTheAppLogger) {
  start();
  QQmlComponent component(view()->qmlEngine());
  component.setData("import QtQuick\nItem { Component.onCompleted: missingFunction() }",
                    QUrl("qrc:/probe/Broken.qml"));
  const std::unique_ptr<QObject> item(component.create());
  ASSERT_NE(item, nullptr);
  const auto log = appLog();
  const auto reported = std::ranges::find_if(log, [](const QString& line) {
    return line.startsWith("[E] app: interface toolkit error: qrc:/probe/Broken.qml:2: ") &&
           line.contains("missingFunction");
  });
  ASSERT_NE(reported, log.end()) << log.join("\n").toStdString();
  // The error's text and where it happened follow the line; Qt's warning output stays silent.
  EXPECT_TRUE(std::ranges::any_of(
      log, [](const QString& line) { return line == "qrc:/probe/Broken.qml:2"; }));
  EXPECT_FALSE(std::ranges::any_of(log, [](const QString& line) {
    return line.startsWith("[W] qt:") && line.contains("missingFunction");
  }));
}

TEST_F(StartupSequenceTest, FailingOptionalStepIsLoggedAndStartUpGoesOn) {
  // A file where the rule-set folder must be makes "rulesets" fail.
  writeSupportFile("rulesets", "not a folder");
  start();
  const auto log = appLog();
  EXPECT_TRUE(log.contains("[E] bootstrap: [rulesets] error initializing"));
  EXPECT_TRUE(log.contains("[I] bootstrap: initializing [app info]"));
  EXPECT_NE(view()->rootItem(), nullptr);
}

TEST_F(StartupSequenceTest, ARowNestedAMillionDeepIsLoggedAndStartUpGoesOn) {
  start();  // makes the database with its schema
  shutdownAppSession(engine_);
  {
    SQLite::Database db(supportPath("db.sqlite").toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(db, R"(INSERT INTO profile_entries
        (id, type, active, name, url, last_update, populated_headers)
        VALUES ('p', 'remote', 1, 'P', 'https://sub.example/s', '2025-01-01T00:00:00.000Z', ?))");
    insert.bind(1, R"({"profile-title":)" + std::string(1'000'000, '[') + "}");
    insert.exec();
  }
  view()->attachRootItem(nullptr);
  start();
  const auto log = appLog();
  EXPECT_TRUE(log.contains("[E] bootstrap: [active profile] error initializing"))
      << log.join('\n').left(4000).toStdString();
  EXPECT_TRUE(shownFailedStep(*view()).isEmpty());
  EXPECT_NE(view()->rootItem(), nullptr);
}

TEST_F(StartupSequenceTest, RulesetStepPutsTheBundledSetInPlaceAndCoreStartsAreGuarded) {
  start();
  const auto log = appLog();
  EXPECT_TRUE(log.contains("[I] ruleset_store: rule-sets extracted (3 files, version 2025-01-15)"));
  EXPECT_TRUE(QFile::exists(supportPath("rulesets/MANIFEST")));
  EXPECT_TRUE(QFile::exists(supportPath("rulesets/ads.srs")));
  auto guard = appSession().root->read(core::coreStartGuardProvider);
  const auto* rulesets = dynamic_cast<updates::RulesetStartGuard*>(guard.get());
  ASSERT_NE(rulesets, nullptr);
  EXPECT_EQ(rulesets->store().baseDirectory(), support_);
}

TEST_F(StartupSequenceTest, UnusableSupportFolderIsAClearError) {
  // The data location is a file, so the support folder cannot be made.
  QFile blocker(QDir(home_.path()).filePath("Vesk VPN"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  view()->attachRootItem(nullptr);
  EXPECT_NO_THROW(start());
  EXPECT_EQ(shownFailedStep(*view()), "directories");
  EXPECT_FALSE(QFile::exists(supportPath("app.log")));
}

// The database (subscription addresses and tokens), the preferences and both logs are the user's
// alone, whatever the process's default permissions.
TEST_F(StartupSequenceTest, TheDataFolderAndItsFilesAreTheUsersOnly) {
  constexpr auto kGroupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther | QFileDevice::ExeOther;
  start();
  EXPECT_EQ(QFile::permissions(support_) & kGroupAndOthers, QFileDevice::Permissions());
  for (const auto* name : {"db.sqlite", "shared_preferences.json", "app.log", "box.log"}) {
    ASSERT_TRUE(QFile::exists(supportPath(name))) << name;
    EXPECT_EQ(QFile::permissions(supportPath(name)) & kGroupAndOthers, QFileDevice::Permissions())
        << name;
  }
}

TEST_F(StartupSequenceTest, UnknownArgumentsAreNotedByLengthAndIgnored) {
  // A link in another spelling may carry a token: only its length reaches the log.
  start({"--updated", "--frobnicate", "Vesk://import/https://sub.example/TOKEN123"});
  const auto log = appLog();
  EXPECT_TRUE(log.contains("[W] bootstrap: ignoring unknown launch argument of length [12]"));
  EXPECT_TRUE(log.contains("[W] bootstrap: ignoring unknown launch argument of length [42]"));
  EXPECT_FALSE(std::ranges::any_of(log, [](const QString& l) {
    return l.contains("frobnicate") || l.contains("TOKEN123") || l.contains("sub.example") ||
           l.contains("[--updated]");
  }));
  EXPECT_NE(view()->rootItem(), nullptr);
}

// The app update reports through the root view: its navigator, its message dialog and the window's
// next frame.
TEST_F(StartupSequenceTest, TheAppUpdateReportsThroughTheRootView) {
  start();
  auto& child = *appSession().child;
  const auto view = child.read(updates::appUpdateViewProvider);
  ASSERT_TRUE(view->hasNavigator && view->showMessageDialog && view->nextFrame && view->quitApp);
  EXPECT_TRUE(view->hasNavigator());
  await(view->nextFrame());

  const auto dialogs = child.read(ui::dialogNotifierProvider);
  bool closed = false;
  auto show = [&]() -> QCoro::Task<void> {
    co_await view->showMessageDialog("The update didn't install", "Vesk VPN is still on 1.6.3.");
    closed = true;
  };
  auto running = show();
  ASSERT_TRUE(spinUntil([&] { return dialogs->count() == 1; }));
  const auto index = dialogs->index(0);
  EXPECT_EQ(dialogs->data(index, ui::DialogHost::BodyRole).toString(), "MessageDialog");
  const auto properties = dialogs->data(index, ui::DialogHost::PropertiesRole).toMap();
  EXPECT_EQ(properties.value("title").toString(), "The update didn't install");
  EXPECT_EQ(properties.value("message").toString(), "Vesk VPN is still on 1.6.3.");
  dialogs->close(dialogs->openIds().front());
  ASSERT_TRUE(spinUntil([&] { return closed; }));

  // The update dialog on the same navigator, answering what it closes with.
  ASSERT_TRUE(view->showUpdateDialog);
  std::optional<std::optional<updates::AppUpdateChoice>> answer;
  auto prompt = [&]() -> QCoro::Task<void> {
    answer = co_await view->showUpdateDialog(
        updates::AppUpdateManifest{.version = "1.7.0", .build = 10700});
  };
  auto prompting = prompt();
  ASSERT_TRUE(spinUntil([&] { return dialogs->count() == 1; }));
  EXPECT_EQ(dialogs->data(dialogs->index(0), ui::DialogHost::BodyRole).toString(),
            "AppUpdateDialog");
  dialogs->close(dialogs->openIds().front(), QStringLiteral("skip"));
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, updates::AppUpdateChoice::skip);
}

}  // namespace
}  // namespace vesk::app
